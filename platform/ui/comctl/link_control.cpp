// "SysLink": a text whose <a href="..." id="...">...</a> parts are links, drawn in the link colour
// and underlined; a click on one (or Enter on the focused one) sends NM_CLICK (NM_RETURN) with NMLINK.
#include <algorithm>

#include "base/case_map.h"
#include "comctl_private.h"
#include "core/control_base.h"
#include "link_markup.h"
#include "ui/common_controls.h"
#include "ui/dialog.h"
#include "ui/images.h"
#include "ui/input.h"

namespace ps::ui::detail {

namespace {

// Shows marked-up text with clickable links and tells the parent when one is chosen. Markup given
// at creation or by WM_SETTEXT is parsed into plain text plus link ranges, and the per-window
// state keeps these beside one LIS_* value per link. Nothing about positions is stored: painting,
// hit testing and measuring each run the same layout again, so they agree on where a link lies.
// Mouse and keyboard messages turn a link's index into a notice carrying its id and URL. That
// index is shared by the parsed links and the state list, which must stay the same length.
struct Placed {
    size_t start;
    size_t length;
    RECT rect;
    int link;  // -1 for plain text
};

// State of one control. An entry in states belongs to the entry of parsed.links with the same
// index.
struct Link {
    FontHolder font;
    std::u16string markup;
    LinkMarkup parsed;
    std::vector<UINT> states;  // LIS_* per link
    // The link that Enter activates: the first one after new markup, then the last one pressed
    // with the mouse; -1 when there are no links.
    int focus = -1;
    // The link the left button went down on, held until the button comes up; -1 at other times.
    int pressed = -1;
};

// Replaces text and links together. States set earlier through LM_SETITEM are lost, because the
// new links need not match the old ones.
void setMarkup(Link& l, std::u16string markup)
{
    l.markup = std::move(markup);
    l.parsed = parseLinkMarkup(l.markup);
    l.states.assign(l.parsed.links.size(), LIS_ENABLED);
    l.focus = l.states.empty() ? -1 : 0;
}

// Makes an underlined copy of the font, or of the stock GUI font when there is none or it can't be
// read. The caller owns the result and must delete it.
HFONT underlined(HFONT font)
{
    LOGFONTW lf{};
    if (!font || !GetObjectW(font, sizeof lf, &lf)) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfUnderline = TRUE;
    return CreateFontIndirectW(&lf);
}

// Lays the text out on lines (breaking at '\n'), each run of plain text or link measured in the
// font it is drawn in.
std::vector<Placed> layout(HWND hwnd, const Link& l, HDC dc)
{
    std::vector<Placed> placed;
    HFONT linkFont = underlined(l.font.font);
    HGDIOBJ old = l.font.select(dc);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // At least 1, so that line breaks still move down if the metrics could not be read.
    int lineHeight = std::max<int>(tm.tmHeight, 1);
    int x = 0, y = 0;
    const std::u16string& text = l.parsed.text;
    // Gives the index of the link covering character i, or -1. A link with empty text covers no
    // character, so it gets no piece and can't be clicked.
    auto linkAt = [&](size_t i) {
        for (size_t k = 0; k < l.parsed.links.size(); ++k)
            if (i >= l.parsed.links[k].start && i < l.parsed.links[k].start + l.parsed.links[k].length) return static_cast<int>(k);
        return -1;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'\n') {
            x = 0;
            y += lineHeight;
            ++i;
            continue;
        }
        int link = linkAt(i);
        // A run ends at a line break or where the covering link changes. With the link at
        // characters 4 to 7 of "See docs now", the runs are 0-3, 4-7 and 8-11. The first test
        // always succeeds, so each pass moves on by at least one character.
        size_t end = i;
        while (end < text.size() && text[end] != u'\n' && linkAt(end) == link) ++end;
        SelectObject(dc, link >= 0 ? static_cast<HGDIOBJ>(linkFont) : (l.font.font ? static_cast<HGDIOBJ>(l.font.font) : GetStockObject(DEFAULT_GUI_FONT)));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.data() + i, static_cast<int>(end - i), &size);
        placed.push_back(Placed{i, end - i, RECT{x, y, x + size.cx, y + lineHeight}, link});
        x += size.cx;
        i = end;
    }
    // The link font must leave the DC before it is deleted, as GDI does not delete a font that is
    // still selected.
    SelectObject(dc, old);
    DeleteObject(linkFont);
    (void)hwnd;
    return placed;
}

std::vector<Placed> measureLayout(HWND hwnd, const Link& l)
{
    // Gives callers outside WM_PAINT a DC to measure with; the pieces hold no reference to it, so
    // it can be released at once.
    HDC dc = GetDC(hwnd);
    auto placed = layout(hwnd, l, dc);
    ReleaseDC(hwnd, dc);
    return placed;
}

int linkAtPoint(HWND hwnd, const Link& l, POINT p)
{
    // Left and top edges belong to a piece, right and bottom edges do not, so neighbouring pieces
    // never both claim a point.
    for (auto& piece : measureLayout(hwnd, l))
        if (piece.link >= 0 && p.x >= piece.rect.left && p.x < piece.rect.right && p.y >= piece.rect.top && p.y < piece.rect.bottom)
            return piece.link;
    return -1;
}

void fillItem(const Link& l, int index, LITEM& item)
{
    // The index must be valid; callers check it or take it from a fresh layout.
    const LinkMarkup::Item& link = l.parsed.links[static_cast<size_t>(index)];
    item.iLink = index;
    item.state = l.states[static_cast<size_t>(index)];
    // One place is kept for the terminator, so a longer id or URL is cut to fit the fixed array.
    size_t id = std::min<size_t>(link.id.size(), MAX_LINKID_TEXT - 1);
    std::copy_n(link.id.begin(), id, item.szID);
    item.szID[id] = 0;
    size_t url = std::min<size_t>(link.url.size(), L_MAX_URL_LENGTH - 1);
    std::copy_n(link.url.begin(), url, item.szUrl);
    item.szUrl[url] = 0;
}

void notifyLink(HWND hwnd, Link& l, int index, UINT code)
{
    NMLINK n{};
    fillItem(l, index, n.item);
    n.item.mask = LIF_ITEMINDEX | LIF_STATE | LIF_ITEMID | LIF_URL;
    notifyParent(hwnd, code, n);
}

void paint(HWND hwnd, Link& l)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = askColours(hwnd, dc, WM_CTLCOLORSTATIC);
    if (!(styleOf(hwnd) & LWS_TRANSPARENT)) FillRect(dc, &r, brush);
    SetBkMode(dc, TRANSPARENT);
    // Read after the WM_CTLCOLORSTATIC request, so that a text colour the parent sets on the DC is
    // kept for the plain parts.
    COLORREF plain = GetTextColor(dc);
    HFONT linkFont = underlined(l.font.font);
    HGDIOBJ old = l.font.select(dc);
    bool enabled = IsWindowEnabled(hwnd);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    // layout runs once, before the first pass, and puts back the font it found. Each piece
    // therefore selects its own font again, the same one it was measured in.
    for (auto& piece : layout(hwnd, l, dc)) {
        bool isLink = piece.link >= 0;
        SelectObject(dc, isLink ? static_cast<HGDIOBJ>(linkFont) : (l.font.font ? static_cast<HGDIOBJ>(l.font.font) : GetStockObject(DEFAULT_GUI_FONT)));
        SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : isLink ? GetSysColor(COLOR_HOTLIGHT) : plain);
        TextOutW(dc, piece.rect.left, piece.rect.top, l.parsed.text.data() + piece.start, static_cast<int>(piece.length));
    }
    SelectObject(dc, old);
    DeleteObject(linkFont);
    EndPaint(hwnd, &ps);
}

LRESULT handle(HWND hwnd, Link& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (l.font.handle(message, wParam, result, hwnd, lParam)) return result;
    switch (message) {
    case WM_NCCREATE: {
        // The caption may be a resource ordinal instead of a string pointer, and an ordinal must
        // not be read as text.
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) setMarkup(l, cs->lpszName);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_SETTEXT:
        setMarkup(l, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
        // The default procedure keeps the raw markup as the window text, while the control draws
        // from its parsed copy.
        DefWindowProcW(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case LM_GETITEM:
    case LM_SETITEM: {
        auto* item = reinterpret_cast<LITEM*>(lParam);
        // Links are addressed by index alone, so a request without LIF_ITEMINDEX is refused even
        // if it carries an id or URL.
        if (!item || !(item->mask & LIF_ITEMINDEX) || item->iLink < 0 || item->iLink >= static_cast<int>(l.states.size()))
            return FALSE;
        auto index = static_cast<size_t>(item->iLink);
        if (message == LM_GETITEM) {
            // Filled in a separate item first, so that fields the caller did not ask for stay
            // untouched.
            LITEM filled{};
            fillItem(l, item->iLink, filled);
            if (item->mask & LIF_STATE) item->state = filled.state & item->stateMask;
            if (item->mask & LIF_ITEMID) std::copy_n(filled.szID, MAX_LINKID_TEXT, item->szID);
            if (item->mask & LIF_URL) std::copy_n(filled.szUrl, L_MAX_URL_LENGTH, item->szUrl);
            return TRUE;
        }
        // Bits outside stateMask keep their old value.
        if (item->mask & LIF_STATE) l.states[index] = (l.states[index] & ~item->stateMask) | (item->state & item->stateMask);
        // Stops at the terminator or at the end of the array, so an unterminated id or URL is not
        // read past its field.
        auto bounded = [](const WCHAR* s, size_t max) { return std::u16string(s, std::find(s, s + max, u'\0')); };
        if (item->mask & LIF_ITEMID) l.parsed.links[index].id = bounded(item->szID, MAX_LINKID_TEXT);
        if (item->mask & LIF_URL) l.parsed.links[index].url = bounded(item->szUrl, L_MAX_URL_LENGTH);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LM_HITTEST: {
        auto* info = reinterpret_cast<LHITTESTINFO*>(lParam);
        if (!info) return FALSE;
        int at = linkAtPoint(hwnd, l, info->pt);
        if (at < 0) return FALSE;
        fillItem(l, at, info->item);
        info->item.mask = LIF_ITEMINDEX | LIF_STATE | LIF_ITEMID | LIF_URL;
        return TRUE;
    }
    case LM_GETIDEALHEIGHT: {
        auto placed = measureLayout(hwnd, l);
        LONG bottom = 0;
        for (auto& piece : placed) bottom = std::max(bottom, piece.rect.bottom);
        // Without any piece there is no bottom edge to take, so the height of one line in the
        // control's font is used.
        if (placed.empty()) {
            HDC dc = GetDC(hwnd);
            HGDIOBJ old = l.font.select(dc);
            TEXTMETRICW tm{};
            GetTextMetricsW(dc, &tm);
            bottom = tm.tmHeight;
            SelectObject(dc, old);
            ReleaseDC(hwnd, dc);
        }
        return bottom;
    }
    case WM_LBUTTONDOWN: {
        int at = linkAtPoint(hwnd, l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (at >= 0) {
            SetFocus(hwnd);
            l.focus = at;
            l.pressed = at;
            // With the capture held, the button's release arrives here even when the pointer has
            // left the window.
            SetCapture(hwnd);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        // Cleared before the capture is released and the parent is told, so neither finds a press
        // still pending.
        int pressed = l.pressed;
        l.pressed = -1;
        if (pressed < 0) return 0;
        ReleaseCapture();
        // The click counts when the button comes up on the link it went down on.
        if (linkAtPoint(hwnd, l, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == pressed) notifyLink(hwnd, l, pressed, NM_CLICK);
        return 0;
    }
    case WM_SETCURSOR: {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        if (linkAtPoint(hwnd, l, p) >= 0) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_KEYDOWN:
        if (wParam == VK_RETURN && l.focus >= 0 && !(styleOf(hwnd) & LWS_IGNORERETURN)) {
            notifyLink(hwnd, l, l.focus, NM_RETURN);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: {
        auto* msg = reinterpret_cast<const MSG*>(lParam);
        LRESULT code = DLGC_WANTCHARS;
        // Claims Enter from the dialog manager, which would otherwise press the default button,
        // but just when WM_KEYDOWN would act on it.
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && l.focus >= 0 && !(styleOf(hwnd) & LWS_IGNORERETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_PAINT: paint(hwnd, l); return 0;
    // Reported as erased, because paint fills the background itself unless the style is
    // LWS_TRANSPARENT.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// The centre of a link in client coordinates, where a user clicks it; false when there is none.
bool linkCentre(HWND hwnd, int index, POINT& centre)
{
    auto* l = controlState<Link>(hwnd);
    if (!l) return false;
    // Uses the link's first piece. For a link broken over two lines, the middle of both together
    // could lie outside the link. A piece from (10, 0) to (50, 16) gives (30, 8).
    for (auto& piece : measureLayout(hwnd, *l))
        if (piece.link == index) {
            centre = POINT{(piece.rect.left + piece.rect.right) / 2, (piece.rect.top + piece.rect.bottom) / 2};
            return true;
        }
    return false;
}

LRESULT linkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<Link, handle>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
