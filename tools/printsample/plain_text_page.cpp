// Plain text pages: 10-point running text, the bulk of an ordinary job.
#include <string>

#include "documents.h"
#include "gdi/gdi.h"

namespace printsample {

// The page number picks the font, odd for Times New Roman and even for Arial, and seeds the word
// sequence, so a given page has the same words on each run.
void drawPlainTextPage(HDC dc, int pageNumber)
{
    useTenthsOfMillimetres(dc);
    HFONT f = makeFont(pageNumber % 2 ? u"Times New Roman" : u"Arial", 10);
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    static const char16_t* words[] = {u"printer", u"page", u"band", u"toner", u"sheet", u"driver", u"queue",
                                      u"glyph", u"stream", u"paper", u"tray", u"duplex", u"colour", u"halftone"};
    unsigned seed = static_cast<unsigned>(pageNumber) * 7919u;
    const int left = 200, right = 1900, lineHeight = 45;
    // Gives 58 lines, the last at y = 2765, clear of the footer at 2850.
    for (int y = 200; y < 2800; y += lineHeight) {
        std::u16string line;
        SIZE size{0, 0};
        while (true) {
            // Unsigned overflow wraps by definition. The word comes from the upper bits, as the
            // low bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            std::u16string next = line + (line.empty() ? u"" : u" ") + words[(seed >> 16) % 14];
            // Measured in the selected font, with a limit of 1700 units. The word that overflows
            // is dropped, not carried to the next line.
            GetTextExtentPoint32W(dc, next.data(), static_cast<int>(next.size()), &size);
            if (left + size.cx > right)
                break;
            line = next;
        }
        TextOutW(dc, left, y, line.data(), static_cast<int>(line.size()));
    }
    // One character only, so pageNumber has to be 0 to 9.
    std::u16string footer = u"Page " + std::u16string(1, static_cast<char16_t>(u'0' + pageNumber));
    TextOutW(dc, 1000, 2850, footer.data(), static_cast<int>(footer.size()));
    SelectObject(dc, old);
    DeleteObject(f);
}

}  // namespace printsample
