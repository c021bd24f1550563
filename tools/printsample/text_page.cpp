// The text page: three families from 6 to 72 points, bold, italic, underline, turned text and text
// drawn as a filled path.
#include <string>

#include "documents.h"
#include "gdi/gdi.h"

namespace printsample {
namespace {

// Takes over the font: f is selected, used for one string, swapped out and deleted, so callers can
// pass makeFont's result directly but must not use it again. The old object goes back first
// because a font must not be deleted while a DC still has it selected.
void line(HDC dc, int x, int y, HFONT f, const std::u16string& s)
{
    HGDIOBJ old = SelectObject(dc, f);
    TextOutW(dc, x, y, s.data(), static_cast<int>(s.size()));
    SelectObject(dc, old);
    DeleteObject(f);
}

}  // namespace

void drawTextPage(HDC dc)
{
    useTenthsOfMillimetres(dc);
    drawTitle(dc, u"Text");
    SetBkMode(dc, TRANSPARENT);
    const char16_t* families[] = {u"Arial", u"Times New Roman", u"Courier New"};
    const int sizes[] = {6, 8, 10, 12, 18};
    int y = 230;
    for (const char16_t* family : families) {
        int x = 150;
        for (int pt : sizes) {
            // substr(pt < 10) drops the tens digit of one-digit sizes: 8 gives an empty string and
            // "8", 12 gives "1" and "2".
            std::u16string s = std::u16string(family).substr(0, 5) + u" " + std::u16string(1, u'0' + pt / 10).substr(pt < 10) +
                               std::u16string(1, u'0' + pt % 10);
            line(dc, x, y, makeFont(family, pt), s);
            // The step grows with the size: 296 units after 6 points, 582 would not be enough room
            // after much larger ones, which is why those get rows of their own.
            x += pt * 26 + 140;
        }
        y += 110;
    }
    line(dc, 150, y, makeFont(u"Courier New", 24), u"24 pt");
    line(dc, 700, y, makeFont(u"Arial", 36), u"36 pt");
    y += 150;
    line(dc, 150, y, makeFont(u"Arial", 48), u"48 pt Aa");
    line(dc, 1000, y, makeFont(u"Times New Roman", 72), u"72 pt");
    y += 330;
    SetTextColor(dc, RGB(0, 0, 160));
    line(dc, 150, y, makeFont(u"Arial", 14, FW_BOLD), u"Bold Arial");
    line(dc, 700, y, makeFont(u"Times New Roman", 14, FW_NORMAL, true), u"Italic Times");
    line(dc, 1300, y, makeFont(u"Courier New", 14, FW_NORMAL, false, true), u"Underlined");
    y += 120;
    SetTextColor(dc, RGB(160, 0, 0));
    line(dc, 300, y + 500, makeFont(u"Arial", 16, FW_NORMAL, false, false, 450), u"Turned 45 degrees");
    line(dc, 1000, y + 600, makeFont(u"Times New Roman", 16, FW_NORMAL, false, false, 900), u"Turned 90 degrees");
    // Text as a path: outlines filled with a hatch and stroked.
    y += 750;
    HFONT big = makeFont(u"Arial", 60, FW_BOLD);
    HGDIOBJ oldFont = SelectObject(dc, big);
    HBRUSH hatch = createHatch(dc, HS_DIAGCROSS, RGB(0, 128, 0));
    HGDIOBJ oldBrush = SelectObject(dc, hatch);
    // In OPAQUE mode the gaps between hatch lines are painted too, in the background colour set
    // next.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    // Until EndPath, TextOutW adds to the path instead of drawing.
    BeginPath(dc);
    TextOutW(dc, 150, y, u"Path", 4);
    EndPath(dc);
    SetPolyFillMode(dc, WINDING);
    StrokeAndFillPath(dc);
    // Brush and font must leave the DC before they are deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    DeleteObject(hatch);
    DeleteObject(big);
    SetTextColor(dc, RGB(0, 0, 0));
}

}  // namespace printsample
