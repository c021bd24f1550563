// Page set-up shared by the built-in documents, and the document table.
#include <cmath>
#include <cstring>
#include <string>

#include "documents.h"
#include "gdi/gdi.h"

namespace printsample {

namespace {
int previewDpi = 0;
}

void setPreviewDpi(int dpi)
{
    previewDpi = dpi;
}

bool isPreview(HDC dc)
{
    return GetObjectType(dc) == OBJ_MEMDC && previewDpi > 0;
}

int pageDpiX(HDC dc)
{
    return isPreview(dc) ? previewDpi : GetDeviceCaps(dc, LOGPIXELSX);
}

void useTenthsOfMillimetres(HDC dc)
{
    SetMapMode(dc, MM_ANISOTROPIC);
    // The page's own size in 0.1 mm, from the device: a 600-dpi printer and a 150-dpi preview agree.
    int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    int dpiX = pageDpiX(dc);
    int dpiY = isPreview(dc) ? previewDpi : GetDeviceCaps(dc, LOGPIXELSY);
    SetWindowExtEx(dc, static_cast<int>(std::lround(w * 254.0 / dpiX)), static_cast<int>(std::lround(h * 254.0 / dpiY)),
                   nullptr);
    SetViewportExtEx(dc, w, h, nullptr);
}

HFONT makeFont(const char16_t* face, double points, LONG weight, bool italic, bool underline, LONG escapement)
{
    LOGFONTW lf{};
    lf.lfHeight = -static_cast<LONG>(std::lround(points * 254.0 / 72.0));  // em height in 0.1 mm
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * sizeof(char16_t));
    return CreateFontIndirectW(&lf);
}

void drawTitle(HDC dc, const char16_t* title)
{
    HFONT f = makeFont(u"Arial", 18, FW_BOLD);
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, 150, 100, title, static_cast<int>(std::char_traits<char16_t>::length(title)));
    SelectObject(dc, old);
    DeleteObject(f);
}

Document document(const std::string& name)
{
    Document d{name, {}};
    if (name == "text" || name == "all")
        d.pages.push_back(drawTextPage);
    if (name == "lines" || name == "all")
        d.pages.push_back(drawLinesPage);
    if (name == "shapes" || name == "all")
        d.pages.push_back(drawShapesPage);
    if (name == "images" || name == "all")
        d.pages.push_back(drawImagesPage);
    if (name == "glyphs" || name == "all")
        d.pages.push_back(drawGlyphsPage);
    if (name == "all") {
        d.pages.push_back([](HDC dc) { drawPlainTextPage(dc, 1); });
        d.pages.push_back([](HDC dc) { drawPlainTextPage(dc, 2); });
    }
    // Two plain text pages on their own, for jobs that need pages told apart (copies, duplex).
    if (name == "plain") {
        d.pages.push_back([](HDC dc) { drawPlainTextPage(dc, 1); });
        d.pages.push_back([](HDC dc) { drawPlainTextPage(dc, 2); });
    }
    // An empty sheet: the reference of the blank back a duplex job ends in.
    if (name == "blank")
        d.pages.push_back([](HDC) {});
    // The benchmark's two pages: plain A4 text and an A4 colour page.
    if (name == "a4text" || name == "all")
        d.pages.push_back([](HDC dc) { drawPlainTextPage(dc, 3); });
    if (name == "a4colour" || name == "all")
        d.pages.push_back(drawColourPage);
    return d;
}

}  // namespace printsample
