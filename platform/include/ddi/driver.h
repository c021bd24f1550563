// The graphics driver's side of the interface: enable data, function table indices, hook bits and the
// Drv* entry point types the engine calls.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "ddi/caps.h"
#include "ddi/objects.h"
#include "gdi/devmode.h"
#include "gdi/stretch_modes.h"

using PFN = void (*)();

// The pointer is stored with its signature erased. It must be cast back to the PFN_Drv type that
// belongs to iFunc before the call, since calling through the wrong type is undefined. Four bytes
// of padding after iFunc bring the entry to 16 bytes.
struct DRVFN {
    ULONG iFunc;            // INDEX_Drv*
    PFN pfn;
};
static_assert(sizeof(DRVFN) == 16);

// DrvEnableDriver fills this in. Each table entry names its own function through iFunc, so the
// position in the table carries no meaning and a driver can leave out functions it does not
// implement.
struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;                // entries of pdrvfn
    DRVFN* pdrvfn;
};
static_assert(sizeof(DRVENABLEDATA) == 16);

// The major version is in the high word, so plain numeric comparison orders the versions: NT4
// 0x20000, SP3 0x20003, NT5 0x30000.
inline constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
inline constexpr ULONG DDI_DRIVER_VERSION_SP3 = 0x00020003;
inline constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
// The engine version this engine announces to DrvEnableDriver.
inline constexpr ULONG ENGINE_VERSION = DDI_DRIVER_VERSION_NT5;

// Function table indices.
inline constexpr ULONG INDEX_DrvEnablePDEV = 0;
// Runs after DrvEnablePDEV and hands the driver the HDEV to keep, which it later needs for
// EngAssociateSurface.
inline constexpr ULONG INDEX_DrvCompletePDEV = 1;
inline constexpr ULONG INDEX_DrvDisablePDEV = 2;
// The driver creates its surface here, associates it with the HDEV and returns the handle.
// DrvDisableSurface is the matching place to delete it, before DrvDisablePDEV ends the device.
inline constexpr ULONG INDEX_DrvEnableSurface = 3;
inline constexpr ULONG INDEX_DrvDisableSurface = 4;
// Takes both the old and the new device, so the driver can carry state across a mode change in the
// middle of a document. The numbering jumps from 4 to 7, so a table indexed by these values has
// unused slots.
inline constexpr ULONG INDEX_DrvResetPDEV = 7;
// Reached through BRUSHOBJ_pvGetRbrush when a brush has no realization yet; the driver allocates
// its form of the brush with BRUSHOBJ_pvAllocRbrush.
inline constexpr ULONG INDEX_DrvRealizeBrush = 12;
inline constexpr ULONG INDEX_DrvStrokePath = 14;
inline constexpr ULONG INDEX_DrvFillPath = 15;
inline constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
inline constexpr ULONG INDEX_DrvPaint = 17;
inline constexpr ULONG INDEX_DrvBitBlt = 18;
// A plain copy: its signature is that of DrvBitBlt without the mask, brush and raster operation.
inline constexpr ULONG INDEX_DrvCopyBits = 19;
inline constexpr ULONG INDEX_DrvStretchBlt = 20;
inline constexpr ULONG INDEX_DrvTextOut = 23;
inline constexpr ULONG INDEX_DrvEscape = 24;
inline constexpr ULONG INDEX_DrvDrawEscape = 25;
// The values do not follow the call order: a page is sent after DrvStartPage (33), and DrvEndDoc
// (34) comes after DrvStartDoc (35).
inline constexpr ULONG INDEX_DrvSendPage = 32;
inline constexpr ULONG INDEX_DrvStartPage = 33;
inline constexpr ULONG INDEX_DrvEndDoc = 34;
inline constexpr ULONG INDEX_DrvStartDoc = 35;
inline constexpr ULONG INDEX_DrvGetGlyphMode = 37;
// Extends DrvStretchBlt with a brush and a raster operation as the last two parameters.
inline constexpr ULONG INDEX_DrvStretchBltROP = 69;
// An array with this many slots takes subscripts 0 to 89; the highest index named above is 69.
inline constexpr ULONG INDEX_LAST = 90;   // no index the engine knows reaches this

// Hook bits given to EngAssociateSurface: the calls the engine sends to the driver.
inline constexpr FLONG HOOK_BITBLT = 0x00000001;
// These bits are numbered apart from the function indices: DrvBitBlt is index 18 but hook bit 0x1.
// A hooked call also needs its function in the driver's table. Hooking BITBLT, TEXTOUT and
// COPYBITS together gives 0x409.
inline constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
inline constexpr FLONG HOOK_PLGBLT = 0x00000004;
inline constexpr FLONG HOOK_TEXTOUT = 0x00000008;
inline constexpr FLONG HOOK_PAINT = 0x00000010;
inline constexpr FLONG HOOK_STROKEPATH = 0x00000020;
inline constexpr FLONG HOOK_FILLPATH = 0x00000040;
inline constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
inline constexpr FLONG HOOK_LINETO = 0x00000100;
// The bit 0x200 is skipped, so the next value cannot be found by doubling HOOK_LINETO.
inline constexpr FLONG HOOK_COPYBITS = 0x00000400;
inline constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;

// DrvEndDoc flags.
inline constexpr FLONG ED_ABORTDOC = 1;

// Stretch modes as the engine passes them: BLACKONWHITE .. HALFTONE of gdi/stretch_modes.h.

// Entry point types, by the names the function table carries.
using PFN_DrvEnableDriver = BOOL (*)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                     ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                     LPWSTR pwszDeviceName, HANDLE hDriver);
using PFN_DrvCompletePDEV = void (*)(DHPDEV dhpdev, HDEV hdev);
using PFN_DrvDisablePDEV = void (*)(DHPDEV dhpdev);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV dhpdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV dhpdev);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                               ROP4 rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                 POINTL* pptlSrc);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
using PFN_DrvPaint = BOOL (*)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                 MIX mix, FLONG flOptions);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                     XLATEOBJ* pxlo, ULONG iHatch);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
using PFN_DrvDrawEscape = ULONG (*)(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV dhpdev, FONTOBJ* pfo);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* pso, FLONG fl);
