// Drawing helpers over GDI: text laid out in a rectangle with "&" prefixes, edges, focus rectangles.
#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "gdi/gdi.h"
#include "ui/draw.h"
#include "ui/geometry.h"

namespace {

struct Line {
    std::u16string text;
    int underline = -1;  // index in `text` of the character "&" marks
};

// Takes the "&" prefixes out of a line: "&&" is one "&", "&x" underlines x.
Line stripPrefixes(std::u16string_view text, bool prefixes)
{
    Line line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (prefixes && text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && line.underline < 0) line.underline = static_cast<int>(line.text.size());
        }
        line.text.push_back(text[i]);
    }
    return line;
}

int widthOf(HDC dc, std::u16string_view text)
{
    SIZE size{};
    if (!text.empty()) GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Breaks text into lines: at line breaks, and with DT_WORDBREAK between words that would pass `width`.
std::vector<Line> layout(HDC dc, std::u16string_view text, UINT format, int width)
{
    bool prefixes = !(format & DT_NOPREFIX);
    std::vector<std::u16string_view> paragraphs;
    if (format & DT_SINGLELINE) {
        paragraphs.push_back(text);
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == u'\n') {
                std::u16string_view p = text.substr(start, i - start);
                if (!p.empty() && p.back() == u'\r') p.remove_suffix(1);
                paragraphs.push_back(p);
                start = i + 1;
            }
        }
    }
    std::vector<Line> lines;
    for (std::u16string_view p : paragraphs) {
        Line whole = stripPrefixes(p, prefixes);
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE) || widthOf(dc, whole.text) <= width) {
            lines.push_back(whole);
            continue;
        }
        // Greedy word wrap on the stripped text; the underline follows its character.
        size_t start = 0;
        while (start < whole.text.size()) {
            size_t end = start, lastBreak = std::u16string::npos;
            while (end < whole.text.size()) {
                if (whole.text[end] == u' ') lastBreak = end;
                if (widthOf(dc, std::u16string_view(whole.text).substr(start, end + 1 - start)) > width && end > start) break;
                ++end;
            }
            if (end < whole.text.size() && lastBreak != std::u16string::npos && lastBreak > start) end = lastBreak;
            Line part;
            part.text = whole.text.substr(start, end - start);
            if (whole.underline >= static_cast<int>(start) && whole.underline < static_cast<int>(end))
                part.underline = whole.underline - static_cast<int>(start);
            lines.push_back(part);
            start = end;
            while (start < whole.text.size() && whole.text[start] == u' ') ++start;
        }
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// DT_END_ELLIPSIS: a line wider than the rectangle loses characters from its end until it fits
// with "..." after it (the underline of a prefix that goes is dropped).
void endEllipsis(HDC dc, Line& line, int width)
{
    if (widthOf(dc, line.text) <= width) return;
    std::u16string shown = line.text;
    while (!shown.empty() && widthOf(dc, shown + u"...") > width) shown.pop_back();
    if (line.underline >= static_cast<int>(shown.size())) line.underline = -1;
    line.text = shown + u"...";
}

}  // namespace

extern "C" int DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format)
{
    if (!dc || !rect) return 0;
    std::u16string_view s = length < 0 ? ps::wview(text) : std::u16string_view(text, text ? static_cast<size_t>(length) : 0);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    int lineHeight = tm.tmHeight ? tm.tmHeight : 13;
    auto lines = layout(dc, s, format, rect->right - rect->left);
    if (format & DT_END_ELLIPSIS)
        for (auto& l : lines) endEllipsis(dc, l, rect->right - rect->left);
    int height = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int width = 0;
        for (auto& l : lines) width = std::max(width, widthOf(dc, l.text));
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    // Lines are placed by their logical left edge; on a mirrored DC that is the device right end of
    // the line, and the DC itself places the run there.
    UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    int saved = SaveDC(dc);
    if (!(format & DT_NOCLIP)) IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
    for (auto& l : lines) {
        int w = widthOf(dc, l.text);
        int x = (format & DT_CENTER) ? rect->left + (rect->right - rect->left - w) / 2
                : (format & DT_RIGHT) ? rect->right - w
                                      : rect->left;
        // Right-to-left reading lays the characters out from the right, as the text's own order asks.
        if (!l.text.empty())
            ExtTextOutW(dc, x, y, (format & DT_RTLREADING) ? ETO_RTLREADING : 0, nullptr, l.text.data(), static_cast<UINT>(l.text.size()), nullptr);
        if (l.underline >= 0 && !(format & DT_HIDEPREFIX)) {
            int ux = x + widthOf(dc, std::u16string_view(l.text).substr(0, static_cast<size_t>(l.underline)));
            int uw = widthOf(dc, std::u16string_view(l.text).substr(static_cast<size_t>(l.underline), 1));
            RECT bar{ux, y + tm.tmAscent + 1, ux + uw, y + tm.tmAscent + 2};
            HBRUSH brush = CreateSolidBrush(GetTextColor(dc));
            FillRect(dc, &bar, brush);
            DeleteObject(brush);
        }
        y += lineHeight;
    }
    RestoreDC(dc, saved);
    SetTextAlign(dc, oldAlign);
    return height;
}

namespace {

void fill(HDC dc, int l, int t, int r, int b, int colour)
{
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, GetSysColorBrush(colour));
}

// One ring of an edge: top-left in one colour, bottom-right in another.
void ring(HDC dc, RECT& r, int topLeft, int bottomRight, UINT flags)
{
    if (flags & BF_TOP) fill(dc, r.left, r.top, r.right, r.top + 1, topLeft);
    if (flags & BF_LEFT) fill(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
    if (flags & BF_BOTTOM) fill(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    if (flags & BF_RIGHT) fill(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
    InflateRect(&r, -1, -1);
}

}  // namespace

extern "C" BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags)
{
    if (!dc || !rect) return FALSE;
    RECT r = *rect;
    if (edge & BDR_RAISEDOUTER) ring(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW, flags);
    else if (edge & BDR_SUNKENOUTER) ring(dc, r, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, flags);
    if (edge & BDR_RAISEDINNER) ring(dc, r, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW, flags);
    else if (edge & BDR_SUNKENINNER) ring(dc, r, COLOR_3DDKSHADOW, COLOR_3DLIGHT, flags);
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

extern "C" BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    if (!dc || !rect) return FALSE;
    // A dotted frame: every other pixel of the border in the text colour.
    for (int x = rect->left; x < rect->right; x += 2) {
        PatBlt(dc, x, rect->top, 1, 1, DSTINVERT);
        PatBlt(dc, x, rect->bottom - 1, 1, 1, DSTINVERT);
    }
    for (int y = rect->top + 2; y < rect->bottom - 1; y += 2) {
        PatBlt(dc, rect->left, y, 1, 1, DSTINVERT);
        PatBlt(dc, rect->right - 1, y, 1, 1, DSTINVERT);
    }
    return TRUE;
}

extern "C" int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!dc || !rect || !brush) return 0;
    RECT sides[4] = {{rect->left, rect->top, rect->right, rect->top + 1},
                     {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                     {rect->left, rect->top, rect->left + 1, rect->bottom},
                     {rect->right - 1, rect->top, rect->right, rect->bottom}};
    for (auto& s : sides) FillRect(dc, &s, brush);
    return 1;
}
