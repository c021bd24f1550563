// The glyphs page: "Hamburgefonstiv" in Liberation Sans, lfHeight −100 device units, MM_TEXT, at
// (600, 600): the page the glyph-bitmap checks print.
#include <cstring>

#include "documents.h"
#include "gdi/gdi.h"

namespace printsample {

void drawGlyphsPage(HDC dc)
{
    SetMapMode(dc, MM_TEXT);
    LOGFONTW lf{};
    lf.lfHeight = -100;
    lf.lfWeight = FW_NORMAL;
    std::memcpy(lf.lfFaceName, u"Liberation Sans", 15 * sizeof(char16_t));
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, 600, 600, u"Hamburgefonstiv", 15);
    SelectObject(dc, old);
    DeleteObject(f);
}

}  // namespace printsample
