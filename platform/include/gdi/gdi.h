// GDI: device contexts on printers and memory bitmaps, drawing objects, text, paths, regions and
// bitmaps, with the platform's names and constants.
#pragma once

#include "base/records.h"
#include "base/types.h"
#include "gdi/devmode.h"
#include "gdi/records.h"
#include "gdi/stretch_modes.h"

// ---- GetDeviceCaps indices
inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
// HORZSIZE and VERTSIZE are whole millimetres, HORZRES and VERTRES are pixels. A printable width
// of 4800 pixels at 600 dpi is 8 inches, or 203.2 mm, and reads as 203; compute lengths from the
// pixels and LOGPIXELSX to avoid that rounding.
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMBRUSHES = 16;
inline constexpr int NUMPENS = 18;
inline constexpr int NUMFONTS = 22;
inline constexpr int NUMCOLORS = 24;
inline constexpr int CURVECAPS = 28;
inline constexpr int LINECAPS = 30;
inline constexpr int POLYGONALCAPS = 32;
inline constexpr int TEXTCAPS = 34;
inline constexpr int RASTERCAPS = 38;
inline constexpr int ASPECTX = 40;
inline constexpr int ASPECTY = 42;
inline constexpr int ASPECTXY = 44;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
// The physical size covers the whole sheet in device pixels, while drawing starts at the printable
// area's corner. With a PHYSICALOFFSETX of 100, a mark 300 pixels from the paper's edge is drawn
// at device x = 200.
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
// Answers to GetDeviceCaps(TECHNOLOGY), not indices, although DT_RASPRINTER_CAPS has the same
// number as TECHNOLOGY itself.
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER_CAPS = 2;

// ---- Mapping modes
inline constexpr int MM_TEXT = 1;
// In the fixed-unit modes 2 to 6 y grows upward, the reverse of MM_TEXT. With the origin at the
// top, a point one inch down the page has y = -254 in MM_LOMETRIC and y = -1440 in MM_TWIPS.
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
// MM_ISOTROPIC and MM_ANISOTROPIC are the modes that take their scale from SetWindowExtEx and
// SetViewportExtEx, so select the mode first. For MM_ISOTROPIC set the window extent before the
// viewport extent, since the viewport is then shrunk to keep both axes equal.
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// ---- Stock objects
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;
inline constexpr int DC_BRUSH = 18;
inline constexpr int DC_PEN = 19;

// ---- Object types (GetObjectType)
inline constexpr DWORD OBJ_PEN = 1;
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_REGION = 8;
// A memory DC has its own type, so a test for "is this a DC" has to accept both OBJ_DC and
// OBJ_MEMDC.
inline constexpr DWORD OBJ_MEMDC = 10;
inline constexpr DWORD OBJ_EXTPEN = 11;

// ---- Pens
inline constexpr DWORD PS_SOLID = 0;
inline constexpr DWORD PS_DASH = 1;
inline constexpr DWORD PS_DOT = 2;
inline constexpr DWORD PS_DASHDOT = 3;
inline constexpr DWORD PS_DASHDOTDOT = 4;
inline constexpr DWORD PS_NULL = 5;
inline constexpr DWORD PS_INSIDEFRAME = 6;
inline constexpr DWORD PS_USERSTYLE = 7;
inline constexpr DWORD PS_ALTERNATE = 8;
// An extended pen style packs four fields, each read through its mask. 0x00012201 is PS_GEOMETRIC,
// PS_JOIN_MITER, PS_ENDCAP_FLAT and PS_DASH.
inline constexpr DWORD PS_STYLE_MASK = 0x0000000F;
// Zero within its field, as are PS_JOIN_ROUND and PS_COSMETIC. Compare (style & PS_ENDCAP_MASK)
// with the constant; a plain bit test would not find it.
inline constexpr DWORD PS_ENDCAP_ROUND = 0x00000000;
inline constexpr DWORD PS_ENDCAP_SQUARE = 0x00000100;
inline constexpr DWORD PS_ENDCAP_FLAT = 0x00000200;
inline constexpr DWORD PS_ENDCAP_MASK = 0x00000F00;
inline constexpr DWORD PS_JOIN_ROUND = 0x00000000;
inline constexpr DWORD PS_JOIN_BEVEL = 0x00001000;
inline constexpr DWORD PS_JOIN_MITER = 0x00002000;
inline constexpr DWORD PS_JOIN_MASK = 0x0000F000;
inline constexpr DWORD PS_COSMETIC = 0x00000000;
inline constexpr DWORD PS_GEOMETRIC = 0x00010000;
inline constexpr DWORD PS_TYPE_MASK = 0x000F0000;

// ---- Brushes
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr UINT BS_PATTERN = 3;
inline constexpr UINT BS_DIBPATTERN = 5;
inline constexpr UINT BS_DIBPATTERNPT = 6;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;
// Tells what the colour table after a bitmap header holds: four-byte RGBQUADs here, 16-bit palette
// indices for DIB_PAL_COLORS. A 256-entry table is therefore 1024 or 512 bytes long, which moves
// the start of the pixels in a packed DIB.
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

// ---- Drawing modes
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// For one square inside another, drawn in the same direction, ALTERNATE leaves the inner one as a
// hole and WINDING fills it.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
// Each code less one is a truth table of pen and target, where bit 3 is the result for both set,
// bit 2 for pen alone, bit 1 for target alone and bit 0 for neither. R2_COPYPEN gives 12, binary
// 1100: the result follows the pen. R2_XORPEN gives 6, binary 0110.
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;
inline constexpr int STRETCH_ANDSCANS = 1;
inline constexpr int STRETCH_ORSCANS = 2;
inline constexpr int STRETCH_DELETESCANS = 3;
inline constexpr int STRETCH_HALFTONE = 4;
inline constexpr DWORD LAYOUT_RTL = 0x00000001;
inline constexpr DWORD LAYOUT_BITMAPORIENTATIONPRESERVED = 0x00000008;
inline constexpr DWORD GDI_ERROR = 0xFFFFFFFF;
// Cannot be mistaken for a colour made of red, green and blue bytes, whose top byte is zero: white
// is 0x00FFFFFF.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- Text
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// The alignments are values in a field, not separate bits. TA_CENTER (6) contains TA_RIGHT (2),
// and TA_BASELINE (24) contains TA_BOTTOM (8), so isolate the field with & 6 or & 24 and compare.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT TA_RTLREADING = 256;
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
inline constexpr UINT ETO_GLYPH_INDEX = 0x0010;
inline constexpr UINT ETO_RTLREADING = 0x0080;
// With this flag ExtTextOutW reads lpDx as pairs of x and y advances, so the array needs two
// entries per character: 10 for a string of 5.
inline constexpr UINT ETO_PDY = 0x2000;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
// The family fills the high four bits and the pitch the low two, so the two are combined in one
// byte: FIXED_PITCH | FF_MODERN is 0x31.
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;   // set for a variable-pitch font, as on the platform
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;
inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD DEVICE_FONTTYPE = 0x0002;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

// ---- Regions
inline constexpr int ERROR = 0;
// An empty region is a success and differs from ERROR, so a nonzero result does not mean that
// there is an area to paint.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// ---- Raster operations
inline constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 hold the result table for pattern 0xF0, source 0xCC and target 0xAA. SRCPAINT is
// 0xCC | 0xAA = 0xEE, SRCAND is 0xCC & 0xAA = 0x88 and SRCINVERT is 0xCC ^ 0xAA = 0x66.
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
// Moves the background's table byte from bits 16-23 to bits 24-31 and leaves the foreground code
// whole. MAKEROP4(SRCCOPY, PATCOPY) is 0xF0000000 | 0x00CC0020 = 0xF0CC0020. MaskBlt applies the
// foreground where the mask bit is 1 and the background where it is 0.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }

// ---- Escapes
inline constexpr int QUERYESCSUPPORT = 8;
inline constexpr int PASSTHROUGH = 19;
inline constexpr int SP_ERROR = -1;

// ---- LoadImageW
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// ---- AlphaBlend
struct BLENDFUNCTION {
    BYTE BlendOp;              // AC_SRC_OVER
    BYTE BlendFlags;           // 0
    BYTE SourceConstantAlpha;  // applied to every source pixel, 255 for none
    // Premultiplied means that each colour byte is already scaled by alpha: half-transparent pure
    // red is alpha 128 with red 128, not 255. Unscaled colours would come out too bright, as the
    // blend adds them to the dimmed target as they are.
    BYTE AlphaFormat;          // AC_SRC_ALPHA: the source is 32-bit with premultiplied alpha
};
static_assert(sizeof(BLENDFUNCTION) == 4);
inline constexpr BYTE AC_SRC_OVER = 0x00;
inline constexpr BYTE AC_SRC_ALPHA = 0x01;

using FONTENUMPROCW = int (*)(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType, LPARAM lParam);

// A struct of its own makes the handle a distinct pointer type, so passing another kind of handle
// by mistake does not compile.
struct HENHMETAFILE__ {
    int unused;
};
using HENHMETAFILE = HENHMETAFILE__*;

extern "C" {

// Device contexts
HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm);
int SaveDC(HDC hdc);
// A positive number names a level SaveDC returned, a negative one counts back from the latest.
// After three saves, -1 restores level 3; restoring level 1 also discards the levels saved after
// it.
BOOL RestoreDC(HDC hdc, int nSavedDC);
int GetDeviceCaps(HDC hdc, int index);
DWORD SetLayout(HDC hdc, DWORD l);
DWORD GetLayout(HDC hdc);
BOOL GdiFlush();

// Documents and escapes
int StartDocW(HDC hdc, const DOCINFOW* lpdi);
// Closes the sequence StartDocW, then StartPage and EndPage around each page. AbortDoc takes its
// place when the job is to be dropped.
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
int DrawEscape(HDC hdc, int iEscape, int cjIn, LPCSTR lpIn);

// Coordinates
int SetMapMode(HDC hdc, int iMode);
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c);
// Converts the points in place. In MM_TWIPS at 600 dpi with both origins at zero, (1440, -1440)
// becomes (600, 600); DPtoLP goes the other way.
BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c);

// Objects
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
// cStyle and pstyle carry the dash lengths for PS_USERSTYLE; for other styles pass 0 and null. A
// cosmetic pen needs a width of 1 and a solid brush, while a geometric pen's width is in logical
// units.
HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP hbm);
HBRUSH CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);
HGDIOBJ GetStockObject(int i);
HFONT CreateFontIndirectW(const LOGFONTW* lplf);
// Returns the object it replaces. Keep that one and select it back before deleting yours, because
// an object still selected into a DC must not be deleted. For a region the result is a complexity
// code such as SIMPLEREGION instead of a handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
BOOL DeleteObject(HGDIOBJ ho);
int GetObjectW(HGDIOBJ h, int c, LPVOID pv);
DWORD GetObjectType(HGDIOBJ h);

// Attributes
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
// The adjustment a printer's halftoning stretches apply. Set refuses a record of another size or with
// a value out of its range (ERROR_INVALID_PARAMETER) and keeps the DC's.
BOOL SetColorAdjustment(HDC hdc, const COLORADJUSTMENT* lpca);
BOOL GetColorAdjustment(HDC hdc, LPCOLORADJUSTMENT lpca);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);

// Text
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                 const INT* lpDx);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
// The callback keeps the enumeration going by returning nonzero; its last return value becomes the
// result here, so 0 can simply mean that it stopped early.
int EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD dwFlags);

// Lines and shapes
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
// Takes a start point and three more for each curve, so cpt is 3n + 1: two joined curves need 7
// points.
BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
// apt holds the polygons' points end to end and asz the count for each. Counts of {4, 3} with csz
// 2 read 7 points, so the array must be at least as long as the sum.
BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
int FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);

// Paths
BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
// Uses up the path: a StrokePath after it finds nothing to draw. To fill and outline one shape,
// call StrokeAndFillPath.
BOOL FillPath(HDC hdc);
BOOL StrokePath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);

// Regions and clipping
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// hrgnDst must already be a region, for instance an empty one from CreateRectRgn(0, 0, 0, 0), and
// its old contents are replaced. RGN_COPY takes hrgnSrc1 and ignores hrgnSrc2.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
int GetRgnBox(HRGN hrgn, LPRECT lprc);
BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL PaintRgn(HDC hdc, HRGN hrgn);
// The region is in device units, unlike the logical coordinates of IntersectClipRect. The DC works
// with a copy, so the caller still owns and deletes hrgn; a null region removes the clip.
int SelectClipRgn(HDC hdc, HRGN hrgn);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, LPRECT lprect);

// Bitmaps
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Rows are padded to four bytes, giving a stride of (width * bits + 31) / 32 * 4: 5 pixels of 24
// bits take 16 bytes, not 15. A positive biHeight stores the bottom row first, a negative one the
// top row.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                         DWORD offset);
// With null lpvBits and a zero biBitCount it fills in the header alone, which lets a caller size
// the buffer for a second call. The bitmap must not be selected into a DC at the time.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT usage);
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
              UINT ColorUse);
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);
// Copies pixel for pixel: w and h count device pixels and do not scale with the mapping mode,
// unlike the target size of StretchDIBits. StartScan and cLines let a large image be sent in
// bands.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                      UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse);
// The colour of the pixel at a logical point of a memory DC's bitmap; CLR_INVALID outside the bitmap or
// the clip, or for a DC without a bitmap of its own.
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
BOOL MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
             HBITMAP hbmMask, int xMask, int yMask, DWORD rop);
// Blends the source DC's pixels over the target's, through the target's mapping and clip. With
// AC_SRC_ALPHA the source bitmap must be 32-bit, its colours premultiplied by its alpha byte.
BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, BLENDFUNCTION blend);
HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);


// Enhanced metafiles: the handle holds the metafile's bytes (GDI+ makes them, gdi/enh_metafile.h).
// GetEnhMetaFileBits copies them when the buffer is large enough (null: only the size); 0 with
// ERROR_INVALID_HANDLE for no metafile, ERROR_INSUFFICIENT_BUFFER for a short buffer.
UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT nSize, LPBYTE lpData);
// Ends the life of the bytes too, so a pointer obtained from enhMetaFileBytes must not be used
// after this call.
BOOL DeleteEnhMetaFile(HENHMETAFILE hemf);
}  // extern "C"

namespace ps::gdi {

// LoadImageW of a module's resource (no LR_LOADFROMFILE) goes to the window system, which owns icons
// and cursors; it installs itself here when loaded.
using ResourceImageLoader = HANDLE (*)(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// Registration at run time lets GDI call the window system without depending on it. The type is a
// plain function pointer, so a lambda that captures state cannot be installed.
void setResourceImageLoader(ResourceImageLoader loader);

// A 32-bit top-down DIB section of the given size (the window system's and the pictures' canvas);
// `bits`, when given, receives its first row. Null on failure.
HBITMAP createDib32(int width, int height, void** bits = nullptr);

// The resource id a bitmap was loaded under (0: none); it ends with the object, whose handle GDI may
// give again.
void setResourceId(HGDIOBJ object, WORD id);
WORD resourceIdOf(HGDIOBJ object);

}  // namespace ps::gdi
