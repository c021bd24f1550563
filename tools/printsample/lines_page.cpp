// The lines page: cosmetic and styled lines, geometric pens from 0.5 to 5 mm with their caps and
// joins, Béziers and arcs.
#include "documents.h"
#include "gdi/gdi.h"

namespace printsample {

// Works down the page with y as a running cursor in 0.1 mm units. Each pen is selected out again
// before DeleteObject, because a pen still selected into a DC must not be deleted.
void drawLinesPage(HDC dc)
{
    useTenthsOfMillimetres(dc);
    drawTitle(dc, u"Lines");
    const DWORD styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    int y = 250;
    for (DWORD style : styles) {
        // Width 0 keeps the line one device pixel wide under any mapping; CreatePen would turn a
        // dashed style solid at a greater width.
        HPEN pen = CreatePen(static_cast<int>(style), 0, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 150, y, nullptr);
        LineTo(dc, 1950, y);
        SelectObject(dc, old);
        DeleteObject(pen);
        y += 50;
    }
    // Geometric pens, 0.5 to 5 mm, each with another cap and join.
    const struct {
        int width;
        DWORD cap;
        DWORD join;
        COLORREF color;
    } pens[] = {{5, PS_ENDCAP_FLAT, PS_JOIN_MITER, RGB(0, 0, 0)},
                {10, PS_ENDCAP_SQUARE, PS_JOIN_BEVEL, RGB(200, 0, 0)},
                {20, PS_ENDCAP_ROUND, PS_JOIN_ROUND, RGB(0, 140, 0)},
                {35, PS_ENDCAP_FLAT, PS_JOIN_BEVEL, RGB(0, 0, 200)},
                {50, PS_ENDCAP_ROUND, PS_JOIN_MITER, RGB(120, 120, 120)}};
    // The five lines have moved y from 250 to 500, so the zigzags start at 580.
    y += 80;
    int x = 150;
    for (const auto& p : pens) {
        LOGBRUSH lb{BS_SOLID, p.color, 0};
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | p.cap | p.join, static_cast<DWORD>(p.width), &lb, 0, nullptr);
        HGDIOBJ old = SelectObject(dc, pen);
        // Each zigzag is 300 wide and the step is 370, so the fifth runs from 1630 to 1930.
        POINT zig[4] = {{x, y + 400}, {x + 120, y}, {x + 240, y + 400}, {x + 300, y + 100}};
        Polyline(dc, zig, 4);
        SelectObject(dc, old);
        DeleteObject(pen);
        x += 370;
    }
    y += 550;
    HPEN blue = CreatePen(PS_SOLID, 8, RGB(0, 0, 180));
    HGDIOBJ old = SelectObject(dc, blue);
    // Seven points make two curves sharing (950, y + 200). The control points on either side lie
    // (250, -400) apart from it, so the join is smooth.
    POINT bez[7] = {{150, y + 300}, {400, y - 100}, {700, y + 600}, {950, y + 200},
                    {1200, y - 200}, {1500, y + 500}, {1900, y + 100}};
    PolyBezier(dc, bez, 7);
    SelectObject(dc, old);
    DeleteObject(blue);
    y += 600;
    HPEN red = CreatePen(PS_SOLID, 0, RGB(200, 0, 0));
    old = SelectObject(dc, red);
    for (int i = 0; i < 5; ++i) {
        int r = 80 + i * 60;
        // Arcs run counterclockwise by default: this one from the right to the top, a quarter
        // circle, the next from the left through the bottom, a lower half ellipse.
        Arc(dc, 600 - r, y + 300 - r, 600 + r, y + 300 + r, 600 + r, y + 300, 600, y + 300 - r);
        Arc(dc, 1500 - r, y + 300 - r / 2, 1500 + r, y + 300 + r / 2, 1500 - r, y + 300, 1500 + r, y + 300);
    }
    SelectObject(dc, old);
    DeleteObject(red);
}

}  // namespace printsample
