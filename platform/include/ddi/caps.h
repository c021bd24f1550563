// The capability records a graphics driver fills at device creation: GDIINFO, DEVINFO and COLORINFO.
#pragma once

#include <cstddef>

#include "base/records.h"
#include "base/types.h"
#include "gdi/records.h"

// Fixes the byte layout of the records in which a driver describes its device to the engine.
// CIECHROMA nests in COLORINFO, which nests in GDIINFO; DEVINFO stands apart and carries drawing
// abilities, default fonts, dithering and the default palette. DrvEnablePDEV receives both blocks
// with their byte counts, so the driver and the engine must agree on each offset. The assertions
// stop the build when a changed field would shift the ones after it.
struct CIECHROMA {
    LONG x;                 // chromaticity x in 1/10,000
    LONG y;
    LONG Y;                 // luminance
};
static_assert(sizeof(CIECHROMA) == 12);

// Seven chromaticities of 12 bytes and nine LONGs of 4 make the 120 bytes asserted below.
struct COLORINFO {
    CIECHROMA Red;
    CIECHROMA Green;
    CIECHROMA Blue;
    CIECHROMA Cyan;
    CIECHROMA Magenta;
    CIECHROMA Yellow;
    CIECHROMA AlignmentWhite;
    // Fixed point, so a gamma of 2.2 is stored as 22000.
    LONG RedGamma;          // 1/10,000
    LONG GreenGamma;
    LONG BlueGamma;
    LONG MagentaInCyanDye;
    LONG YellowInCyanDye;
    LONG CyanInMagentaDye;
    LONG YellowInMagentaDye;
    LONG CyanInYellowDye;
    LONG MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);

struct GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;     // DT_RASPRINTER for a raster printer
    ULONG ulHorzSize;       // millimetres
    ULONG ulVertSize;
    ULONG ulHorzRes;        // pixels
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    // The 22 four-byte fields before this one put it at offset 88.
    POINTL ptlPhysOffset;   // pixels from the sheet's corner to the printable area
    SIZEL szlPhysSize;      // the sheet in pixels
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    // Offset 280 is already a multiple of 8, so no padding precedes the three pointers. Their
    // width makes the asserted size of 320 hold for 64-bit builds only.
    LPBYTE pHTPatA;
    LPBYTE pHTPatB;
    LPBYTE pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
    ULONG ulNaturalAlphaBlend;
};
static_assert(sizeof(GDIINFO) == 320);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228 && offsetof(GDIINFO, pHTPatA) == 280);

inline constexpr ULONG GDI_DRIVER_VERSION = 0x4000;
inline constexpr ULONG DT_RASPRINTER = 2;
inline constexpr ULONG TC_OP_CHARACTER = 0x0001;
inline constexpr ULONG TC_RA_ABLE = 0x2000;

struct DEVINFO {
    ULONG flGraphicsCaps;   // GCAPS_*
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;           // device fonts
    ULONG iDitherFormat;    // BMF_*
    USHORT cxDither;
    USHORT cyDither;
    // The dither sizes end at offset 292, and the pointer's alignment moves this field to 296.
    // Four more bytes of padding after flGraphicsCaps2 round the record up to 312.
    HPALETTE hpalDefault;
    ULONG flGraphicsCaps2;
};
static_assert(sizeof(DEVINFO) == 312);
static_assert(offsetof(DEVINFO, lfAnsiFixFont) == 188 && offsetof(DEVINFO, hpalDefault) == 296);

// flGraphicsCaps bits.
inline constexpr ULONG GCAPS_BEZIERS = 0x00000001;
// The capabilities are single bits to be combined with OR; beziers with both fill modes, for
// example, is 0x0000000D.
inline constexpr ULONG GCAPS_GEOMETRICWIDE = 0x00000002;
inline constexpr ULONG GCAPS_ALTERNATEFILL = 0x00000004;
inline constexpr ULONG GCAPS_WINDINGFILL = 0x00000008;
inline constexpr ULONG GCAPS_HALFTONE = 0x00000010;
inline constexpr ULONG GCAPS_COLOR_DITHER = 0x00000020;
inline constexpr ULONG GCAPS_OPAQUERECT = 0x00000100;
inline constexpr ULONG GCAPS_DONTJOURNAL = 0x00002000;
