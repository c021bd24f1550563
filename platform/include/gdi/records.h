// The GDI records applications and drivers exchange: logical font, text metrics, bitmaps and their
// file headers, pens, brushes and document information.
#pragma once

#include <cstddef>

#include "base/records.h"
#include "base/types.h"

inline constexpr int LF_FACESIZE = 32;
inline constexpr int LF_FULLFACESIZE = 64;

struct LOGFONTW {
    LONG lfHeight;          // < 0: character height (em) in logical units; > 0: cell height; 0: default
    LONG lfWidth;
    LONG lfEscapement;      // tenths of a degree, counter-clockwise
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
using PLOGFONTW = LOGFONTW*;
using LPLOGFONTW = LOGFONTW*;
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfFaceName) == 28);

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
using LPTEXTMETRICW = TEXTMETRICW*;
static_assert(sizeof(TEXTMETRICW) == 60);

struct NEWTEXTMETRICW {
    TEXTMETRICW tm;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};
struct NEWTEXTMETRICEXW {
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
};
struct ENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
    WCHAR elfScript[LF_FACESIZE];
};
static_assert(sizeof(ENUMLOGFONTEXW) == 348);

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;      // bytes per row, even
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == 32);

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;          // negative for a top-down bitmap
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;    // BI_*
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The file header is unaligned (14 bytes): it is declared for its layout only and always read and
// written field by field through the endian helpers.
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;            // "BM"
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;        // bytes from the file's start to the bits
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14 && offsetof(BITMAPFILEHEADER, bfOffBits) == 10);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];   // the colour table, or three DWORD masks for BI_BITFIELDS
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;        // x is the width
    COLORREF lopnColor;
};

struct LOGBRUSH {
    UINT lbStyle;           // BS_*
    COLORREF lbColor;
    ULONG_PTR lbHatch;      // HS_* for a hatch brush, or the packed DIB of a DIB pattern brush
};
static_assert(sizeof(LOGBRUSH) == 16);

struct EXTLOGPEN {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    ULONG_PTR elpHatch;
    DWORD elpNumEntries;
    DWORD elpStyleEntry[1];
};

struct DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;     // "FILE:" ports write here
    LPCWSTR lpszDatatype;
    DWORD fwType;
};
static_assert(sizeof(DOCINFOW) == 40);

// The colour adjustment of a device context: what a halftoning stretch applies to the source colours.
struct COLORADJUSTMENT {
    WORD caSize;
    WORD caFlags;               // CA_NEGATIVE, CA_LOG_FILTER
    WORD caIlluminantIndex;
    WORD caRedGamma;            // 1.0 = 10000
    WORD caGreenGamma;
    WORD caBlueGamma;
    WORD caReferenceBlack;
    WORD caReferenceWhite;
    SHORT caContrast;
    SHORT caBrightness;
    SHORT caColorfulness;
    SHORT caRedGreenTint;
};
static_assert(sizeof(COLORADJUSTMENT) == 24);
static_assert(offsetof(COLORADJUSTMENT, caFlags) == 2 && offsetof(COLORADJUSTMENT, caContrast) == 16);
using LPCOLORADJUSTMENT = COLORADJUSTMENT*;

inline constexpr WORD CA_NEGATIVE = 0x0001;
inline constexpr WORD CA_LOG_FILTER = 0x0002;
inline constexpr WORD ILLUMINANT_DEVICE_DEFAULT = 0;
inline constexpr WORD ILLUMINANT_MAX_INDEX = 8;
inline constexpr WORD RGB_GAMMA_MIN = 2500;
inline constexpr WORD RGB_GAMMA_MAX = 65000;
inline constexpr WORD REFERENCE_WHITE_MIN = 6000;
inline constexpr WORD REFERENCE_WHITE_MAX = 10000;
inline constexpr WORD REFERENCE_BLACK_MIN = 0;
inline constexpr WORD REFERENCE_BLACK_MAX = 4000;
inline constexpr SHORT COLOR_ADJ_MIN = -100;
inline constexpr SHORT COLOR_ADJ_MAX = 100;
