// The engine objects a graphics driver's hooks read: surface, clip, path, brush, colour translation,
// line attributes, string and font, with their flag values.
#pragma once

#include <cstddef>

#include "base/records.h"
#include "base/types.h"
#include "gdi/records.h"

using FLONG = ULONG;
using ROP4 = ULONG;
using MIX = ULONG;
using FIX = LONG;           // 28.4 fixed point
using HGLYPH = ULONG;
using FLOATL = FLOAT;
using LDECI4 = LONG;

struct DHPDEV__ { int unused; };
struct DHSURF__ { int unused; };
struct HSURF__ { int unused; };
struct HDEV__ { int unused; };
using DHPDEV = DHPDEV__*;   // the driver's device instance
using DHSURF = DHSURF__*;
using HSURF = HSURF__*;
using HDEV = HDEV__*;       // the engine's device

struct POINTFIX {
    FIX x;
    FIX y;
};
static_assert(sizeof(POINTFIX) == 8);

struct RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
};

union FLOAT_LONG {
    FLOATL e;
    LONG l;
};
static_assert(sizeof(FLOAT_LONG) == 4);

// ---- SURFOBJ

struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;           // lowest address of the bits
    PVOID pvScan0;          // first (top) scan line
    LONG lDelta;            // bytes from one scan line to the next; negative for bottom-up bitmaps
    ULONG iUniq;
    ULONG iBitmapFormat;    // BMF_*
    USHORT iType;           // STYPE_*
    USHORT fjBitmap;        // BMF_TOPDOWN etc.
};
static_assert(sizeof(SURFOBJ) == 80 && offsetof(SURFOBJ, sizlBitmap) == 32 && offsetof(SURFOBJ, lDelta) == 64);

inline constexpr USHORT STYPE_BITMAP = 0;
inline constexpr USHORT STYPE_DEVICE = 1;
inline constexpr USHORT STYPE_DEVBITMAP = 3;

inline constexpr ULONG BMF_1BPP = 1;
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;

inline constexpr USHORT BMF_TOPDOWN = 0x0001;
inline constexpr USHORT BMF_NOZEROINIT = 0x0002;

// ---- CLIPOBJ

struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;        // clip ∩ drawing bounds, right and bottom exclusive
    BYTE iDComplexity;      // DC_*
    BYTE iFComplexity;      // FC_*
    BYTE iMode;             // TC_*
    BYTE fjOptions;
};
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, iDComplexity) == 20);

inline constexpr BYTE DC_TRIVIAL = 0;
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;
inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE FC_RECT4 = 2;
inline constexpr BYTE FC_COMPLEX = 3;
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr ULONG CT_RECTANGLES = 0;
inline constexpr ULONG CD_RIGHTDOWN = 0;
inline constexpr ULONG CD_LEFTDOWN = 1;
inline constexpr ULONG CD_RIGHTUP = 2;
inline constexpr ULONG CD_LEFTUP = 3;
inline constexpr ULONG CD_ANY = 4;

struct ENUMRECTS {
    ULONG c;
    RECTL arcl[1];          // c rectangles follow
};
static_assert(sizeof(ENUMRECTS) == 20);

// ---- PATHOBJ

struct PATHOBJ {
    FLONG fl;               // PO_*
    ULONG cCurves;          // lines (the engine flattens every curve)
};
static_assert(sizeof(PATHOBJ) == 8);

inline constexpr FLONG PO_BEZIERS = 0x01;
inline constexpr FLONG PO_ELLIPSE = 0x02;

struct PATHDATA {
    FLONG flags;            // PD_*
    ULONG count;
    POINTFIX* pptfx;
};
static_assert(sizeof(PATHDATA) == 16);

inline constexpr FLONG PD_BEGINSUBPATH = 0x01;
inline constexpr FLONG PD_ENDSUBPATH = 0x02;
inline constexpr FLONG PD_CLOSEFIGURE = 0x08;
inline constexpr FLONG PD_RESETSTYLE = 0x10;
// There is no Bézier flag: the engine flattens every curve to within a quarter pixel and the
// drivers it serves announce no Bézier capability.

inline constexpr FLONG FP_ALTERNATEMODE = 1;
inline constexpr FLONG FP_WINDINGMODE = 2;

// ---- BRUSHOBJ

struct BRUSHOBJ {
    ULONG iSolidColor;      // 0x00RRGGBB, or 0xFFFFFFFF for a hatch or pattern brush
    PVOID pvRbrush;         // the driver's realisation, once asked for
    FLONG flColorType;
};
static_assert(sizeof(BRUSHOBJ) == 24);

inline constexpr ULONG HS_DDI_MAX = 6;   // iHatch of a pattern brush

// ---- XLATEOBJ

struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;          // XO_*
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;        // cEntries device colours when XO_TABLE
};
static_assert(sizeof(XLATEOBJ) == 24);

inline constexpr FLONG XO_TRIVIAL = 0x01;
inline constexpr FLONG XO_TABLE = 0x02;
inline constexpr FLONG XO_TO_MONO = 0x04;
inline constexpr FLONG XO_FROM_CMYK = 0x08;

inline constexpr ULONG PAL_INDEXED = 0x01;
inline constexpr ULONG PAL_BITFIELDS = 0x02;
inline constexpr ULONG PAL_RGB = 0x04;
inline constexpr ULONG PAL_BGR = 0x08;

// ---- LINEATTRS

struct LINEATTRS {
    FLONG fl;               // LA_*
    ULONG iJoin;            // JOIN_*
    ULONG iEndCap;          // ENDCAP_*
    FLOAT_LONG elWidth;     // float for geometric pens, integer 1 for cosmetic ones
    FLOATL eMiterLimit;
    ULONG cstyle;           // entries of pstyle, 0 for a solid line
    FLOAT_LONG* pstyle;     // dash and gap lengths in style units
    FLOAT_LONG elStyleState;
};
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, pstyle) == 24);

inline constexpr FLONG LA_GEOMETRIC = 0x01;
inline constexpr FLONG LA_ALTERNATE = 0x02;
inline constexpr FLONG LA_STARTGAP = 0x04;
inline constexpr FLONG LA_STYLED = 0x08;

inline constexpr ULONG JOIN_ROUND = 0;
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;

// ---- STROBJ, FONTOBJ and glyphs

struct GLYPHBITS {
    POINTL ptlOrigin;       // bitmap's top-left from the glyph's baseline position
    SIZEL sizlBitmap;
    BYTE aj[1];             // rows of ceil(cx / 8) bytes, most significant bit leftmost, 1 = ink
};
static_assert(offsetof(GLYPHBITS, aj) == 16);

struct PATHOBJ;
union GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
};

struct GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;             // the glyph's baseline position on the device
};
static_assert(sizeof(GLYPHPOS) == 24);

struct POINTQF {
    LONGLONG x;
    LONGLONG y;
};

struct GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    FIX fxD;                // advance
    FIX fxA;
    FIX fxAB;
    FIX fxInkTop;
    FIX fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;
};

struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;          // SO_*
    ULONG ulCharInc;        // a fixed-pitch font's advance when no widths were given, else 0
    RECTL rclBkGround;
    GLYPHPOS* pgp;          // null when the driver must enumerate
    LPWSTR pwszOrg;         // null for glyph-index text
};
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, pgp) == 32);

inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x00000001;
inline constexpr FLONG SO_HORIZONTAL = 0x00000002;
inline constexpr FLONG SO_VERTICAL = 0x00000004;
inline constexpr FLONG SO_REVERSED = 0x00000008;
inline constexpr FLONG SO_ZERO_BEARINGS = 0x00000010;
inline constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x00000020;
inline constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x00000040;
inline constexpr FLONG SO_DO_NOT_SUBSTITUTE_DEVICE_FONT = 0x00000080;
inline constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x00000100;
inline constexpr FLONG SO_ESC_NOT_ORIENT = 0x00000200;

struct FONTOBJ {
    ULONG iUniq;            // one per realised face, size and escapement
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;       // FO_TYPE_*
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize;
    PVOID pvConsumer;       // the driver's own
    PVOID pvProducer;
};
static_assert(sizeof(FONTOBJ) == 64);

inline constexpr FLONG FO_TYPE_RASTER = 0x1;
inline constexpr FLONG FO_TYPE_DEVICE = 0x2;
inline constexpr FLONG FO_TYPE_TRUETYPE = 0x4;

inline constexpr ULONG FO_HGLYPHS = 0;
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG FO_PATHOBJ = 2;

// ---- Colour adjustment: COLORADJUSTMENT is the device context's record (gdi/records.h)

struct XFORMOBJ {
    ULONG ulReserved;
};

// Mixes are background ROP2 << 8 | foreground ROP2; ROP4s are the mask-0 ROP3 << 8 | the mask-1 ROP3.
constexpr MIX makeMix(ULONG foregroundRop2, ULONG backgroundRop2) { return (backgroundRop2 << 8) | foregroundRop2; }
constexpr ROP4 rop4FromRop3(ULONG rop3) { return rop3 * 0x101; }
