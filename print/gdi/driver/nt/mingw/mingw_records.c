/* Compiled with MinGW-w64 against the platform's own winddi.h: the record layouts pinned by our headers
   (given as PS_* definitions by record_layouts) must be the platform's. */
#include <stddef.h>
#include <windows.h>
#include <winddi.h>

#define SAME(ours, theirs) _Static_assert((ours) == (theirs), #theirs " differs from our " #ours)

SAME(PS_GDIINFO_SIZE, sizeof(GDIINFO));
SAME(PS_GDIINFO_PTLPHYSOFFSET, offsetof(GDIINFO, ptlPhysOffset));
SAME(PS_GDIINFO_CIDEVICE, offsetof(GDIINFO, ciDevice));
SAME(PS_GDIINFO_ULDEVICEPELSDPI, offsetof(GDIINFO, ulDevicePelsDPI));
SAME(PS_GDIINFO_PHTPATA, offsetof(GDIINFO, pHTPatA));
SAME(PS_DEVINFO_SIZE, sizeof(DEVINFO));
SAME(PS_DEVINFO_LFANSIFIXFONT, offsetof(DEVINFO, lfAnsiFixFont));
SAME(PS_DEVINFO_HPALDEFAULT, offsetof(DEVINFO, hpalDefault));
SAME(PS_COLORINFO_SIZE, sizeof(COLORINFO));
SAME(PS_COLORINFO_REDGAMMA, offsetof(COLORINFO, RedGamma));
SAME(PS_LOGFONTW_SIZE, sizeof(LOGFONTW));
SAME(PS_LOGFONTW_LFFACENAME, offsetof(LOGFONTW, lfFaceName));
SAME(PS_DRVFN_SIZE, sizeof(DRVFN));
SAME(PS_DRVFN_PFN, offsetof(DRVFN, pfn));
