// Prints the sizes and offsets our platform headers pin for the records the driver exchanges with the
// engine, as compiler definitions for the MinGW-w64 side of the check (mingw_records.c).
#include <cstddef>
#include <cstdio>

#include "ddi/caps.h"
#include "ddi/driver.h"
#include "gdi/records.h"

int main()
{
    const struct {
        const char* name;
        size_t value;
    } layouts[] = {
        {"GDIINFO_SIZE", sizeof(GDIINFO)},
        {"GDIINFO_PTLPHYSOFFSET", offsetof(GDIINFO, ptlPhysOffset)},
        {"GDIINFO_CIDEVICE", offsetof(GDIINFO, ciDevice)},
        {"GDIINFO_ULDEVICEPELSDPI", offsetof(GDIINFO, ulDevicePelsDPI)},
        {"GDIINFO_PHTPATA", offsetof(GDIINFO, pHTPatA)},
        {"DEVINFO_SIZE", sizeof(DEVINFO)},
        {"DEVINFO_LFANSIFIXFONT", offsetof(DEVINFO, lfAnsiFixFont)},
        {"DEVINFO_HPALDEFAULT", offsetof(DEVINFO, hpalDefault)},
        {"COLORINFO_SIZE", sizeof(COLORINFO)},
        {"COLORINFO_REDGAMMA", offsetof(COLORINFO, RedGamma)},
        {"LOGFONTW_SIZE", sizeof(LOGFONTW)},
        {"LOGFONTW_LFFACENAME", offsetof(LOGFONTW, lfFaceName)},
        {"DRVFN_SIZE", sizeof(DRVFN)},
        {"DRVFN_PFN", offsetof(DRVFN, pfn)},
    };
    for (const auto& l : layouts)
        std::printf("-DPS_%s=%zu\n", l.name, l.value);
    return 0;
}
