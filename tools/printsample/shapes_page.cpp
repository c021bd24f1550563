// The shapes page: rectangles, ellipses, polygons in both fill modes, solid, hatch and pattern
// brushes, regions and clip regions.
#include <algorithm>
#include <vector>

#include "documents.h"
#include "gdi/gdi.h"

namespace printsample {

namespace {

// Hatches as the printer lays them down: two lines of eight in each cell, the cell eight dots of
// 150 dpi. A screen's hatch lines are one device pixel in eight, so on a preview the printer's hatch
// is drawn as a pattern brush of that size, or a preview would show its hatched areas at half their
// printed tone. 0-bits are the lines (the text colour of a monochrome pattern).
constexpr BYTE kPrinterHatch[6][8] = {
    {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},   // horizontal
    {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},   // vertical
    {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E},   // forward diagonal
    {0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F, 0x7E},   // backward diagonal
    {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F},   // cross
    {0x27, 0x8F, 0x8F, 0x27, 0x72, 0xF8, 0xF8, 0x72},   // diagonal cross
};

// The hatch brush of the given style; on a preview the printer's hatch, drawn in the DC's text colour.
HBRUSH createHatch(HDC dc, int style, COLORREF colour)
{
    if (!isPreview(dc))
        return CreateHatchBrush(style, colour);
    const int scale = std::max(1, pageDpiX(dc) / 150), size = 8 * scale;
    const int rowBytes = (size + 15) / 16 * 2;   // monochrome bitmap rows are whole words
    std::vector<BYTE> bits(static_cast<size_t>(rowBytes) * size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (kPrinterHatch[style][y / scale] & (0x80 >> (x / scale)))
                bits[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    HBITMAP cell = CreateBitmap(size, size, 1, 1, bits.data());
    HBRUSH brush = CreatePatternBrush(cell);
    DeleteObject(cell);
    SetTextColor(dc, colour);
    return brush;
}

}  // namespace

void drawShapesPage(HDC dc)
{
    useTenthsOfMillimetres(dc);
    drawTitle(dc, u"Shapes");
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HBRUSH solid = CreateSolidBrush(RGB(255, 200, 0));
    HGDIOBJ oldBrush = SelectObject(dc, solid);
    Rectangle(dc, 150, 250, 650, 600);
    RoundRect(dc, 750, 250, 1250, 600, 120, 120);
    Ellipse(dc, 1350, 250, 1950, 600);
    // A five-pointed star in both fill modes: alternate leaves the centre empty.
    POINT star[5];
    for (int mode = 0; mode < 2; ++mode) {
        int cx = 450 + mode * 1000, cy = 1080;
        const int px[5] = {0, 206, -333, 333, -206}, py[5] = {-350, 284, -109, -109, 284};
        for (int i = 0; i < 5; ++i)
            star[i] = POINT{cx + px[i], cy + py[i]};
        SetPolyFillMode(dc, mode == 0 ? ALTERNATE : WINDING);
        Polygon(dc, star, 5);
    }
    // Hatch brushes, the six styles, then a pattern brush.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    for (int h = HS_HORIZONTAL; h <= HS_DIAGCROSS; ++h) {
        HBRUSH hatch = createHatch(dc, h, RGB(0, 0, 160));
        SelectObject(dc, hatch);
        Rectangle(dc, 150 + h * 260, 1450, 370 + h * 260, 1700);
        SelectObject(dc, solid);
        DeleteObject(hatch);
    }
    const WORD checker[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, checker);
    HBRUSH pattern = CreatePatternBrush(bits);
    SetTextColor(dc, RGB(200, 0, 0));
    SelectObject(dc, pattern);
    Ellipse(dc, 1700, 1420, 1950, 1730);
    SelectObject(dc, solid);
    DeleteObject(pattern);
    DeleteObject(bits);
    SetTextColor(dc, RGB(0, 0, 0));
    // Regions: an ellipse combined with a rectangle, filled; then a clip region over stripes.
    POINT corner[2] = {{150, 1850}, {950, 2350}};
    LPtoDP(dc, corner, 2);
    HRGN ring = CreateEllipticRgn(corner[0].x, corner[0].y, corner[1].x, corner[1].y);
    POINT inner[2] = {{350, 2000}, {750, 2200}};
    LPtoDP(dc, inner, 2);
    HRGN hole = CreateRectRgn(inner[0].x, inner[0].y, inner[1].x, inner[1].y);
    CombineRgn(ring, ring, hole, RGN_DIFF);
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 80));
    FillRgn(dc, ring, green);
    POINT clipBox[2] = {{1100, 1850}, {1950, 2350}};
    LPtoDP(dc, clipBox, 2);
    HRGN clip = CreateEllipticRgn(clipBox[0].x, clipBox[0].y, clipBox[1].x, clipBox[1].y);
    SelectClipRgn(dc, clip);
    SelectObject(dc, GetStockObject(NULL_PEN));
    for (int i = 0; i < 12; ++i) {
        HBRUSH stripe = CreateSolidBrush(i % 2 ? RGB(80, 80, 220) : RGB(230, 230, 255));
        RECT r{1100 + i * 75, 1850, 1175 + i * 75, 2350};
        FillRect(dc, &r, stripe);
        DeleteObject(stripe);
    }
    SelectClipRgn(dc, nullptr);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(clip);
    DeleteObject(green);
    DeleteObject(hole);
    DeleteObject(ring);
    DeleteObject(solid);
    DeleteObject(pen);
}

}  // namespace printsample
