// "SysTabControl32": a row of tabs over a display area; a click on a tab asks the parent
// (TCN_SELCHANGING, non-zero refuses) and then tells it (TCN_SELCHANGE).
#include <algorithm>
#include <vector>

#include "comctl_private.h"
#include "core/control_base.h"
#include "ui/common_controls.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/input.h"

namespace ps::ui::detail {

namespace {

// Shared by itemRect, paint and TCM_ADJUSTRECT, which must agree on where the tabs end and the
// display area begins.
constexpr int kTabHeight = 20;

struct Tab {
    std::u16string text;
    LPARAM param = 0;
};

// State of one tab window. The index current is -1 when there are no tabs and otherwise names an
// existing one; insertion, deletion and selection each have to keep it so.
struct TabControl {
    FontHolder font;
    std::vector<Tab> tabs;
    int current = -1;
};

// Text width in the control's own font plus 12 pixels of padding, so a tab without text is 12
// wide. The previous font is selected back before the device context is released.
int tabWidth(HWND hwnd, TabControl& t, const Tab& tab)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = t.font.select(dc);
    SIZE size{};
    if (!tab.text.empty()) GetTextExtentPoint32W(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx + 12;
}

// Adds up the widths of the tabs before this one; index must be valid. Nothing is cached, so a
// changed text or font takes effect at once. With widths 40 and 52, tab 1 spans x from 42 to 94.
RECT itemRect(HWND hwnd, TabControl& t, int index)
{
    int x = 2;
    for (int i = 0; i < index; ++i) x += tabWidth(hwnd, t, t.tabs[static_cast<size_t>(i)]);
    return RECT{x, 2, x + tabWidth(hwnd, t, t.tabs[static_cast<size_t>(index)]), 2 + kTabHeight};
}

// Selecting the current tab again does nothing and sends nothing. The user flag separates clicks
// and keys, which notify the parent, from TCM_SETCURSEL.
void select(HWND hwnd, TabControl& t, int index, bool user)
{
    if (index == t.current) return;
    if (user) {
        NMHDR changing{};
        // Asked while current still holds the old index, so a parent that queries TCM_GETCURSEL
        // here sees the tab being left. During TCN_SELCHANGE it sees the new one.
        if (notifyParent(hwnd, TCN_SELCHANGING, changing)) return;
    }
    t.current = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    if (user) {
        NMHDR change{};
        notifyParent(hwnd, TCN_SELCHANGE, change);
    }
}

void paint(HWND hwnd, TabControl& t)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    RECT area{r.left, r.top + kTabHeight + 2, r.right, r.bottom};
    DrawEdge(dc, &area, EDGE_RAISED, BF_RECT);
    HGDIOBJ old = t.font.select(dc);
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < static_cast<int>(t.tabs.size()); ++i) {
        RECT tab = itemRect(hwnd, t, i);
        // The selected tab grows by 2 pixels so that it stands out from the row. The bottom set by
        // InflateRect is replaced on the next line.
        if (i == t.current) InflateRect(&tab, 2, 2);
        // The area's edge is already drawn, so reaching one pixel into it lets the selected tab
        // cover the line and look joined to the area. The other tabs stop at the edge.
        tab.bottom = area.top + (i == t.current ? 1 : 0);
        FillRect(dc, &tab, GetSysColorBrush(i == t.current ? COLOR_WINDOW : COLOR_3DFACE));
        DrawEdge(dc, &tab, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        DrawTextW(dc, t.tabs[static_cast<size_t>(i)].text.c_str(), -1, &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

LRESULT handle(HWND hwnd, TabControl& t, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Messages that the font holder answers end here and do not reach the switch.
    if (t.font.handle(message, wParam, result, hwnd, lParam)) return result;
    switch (message) {
    case TCM_INSERTITEMW: {
        auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (!item) return -1;
        Tab tab;
        if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
        if (item->mask & TCIF_PARAM) tab.param = item->lParam;
        // An index past the end appends the tab, and the index really used is returned.
        size_t at = std::min<size_t>(wParam, t.tabs.size());
        t.tabs.insert(t.tabs.begin() + static_cast<std::ptrdiff_t>(at), tab);
        // The first tab becomes current without a notification. A later insertion at or before the
        // current tab moves the index along with it: with current 2, inserting at 1 gives 3, which
        // is the same tab.
        if (t.current < 0) t.current = 0;
        else if (static_cast<int>(at) <= t.current && t.tabs.size() > 1) ++t.current;
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case TCM_DELETEITEM: {
        if (wParam >= t.tabs.size()) return FALSE;
        t.tabs.erase(t.tabs.begin() + static_cast<std::ptrdiff_t>(wParam));
        // If the index now lies past the end, the new last tab becomes current; removing the sole
        // tab gives -1.
        if (t.current >= static_cast<int>(t.tabs.size())) t.current = static_cast<int>(t.tabs.size()) - 1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        t.tabs.clear();
        t.current = -1;
        return TRUE;
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(t.tabs.size());
    case TCM_GETCURSEL: return t.current;
    case TCM_SETCURSEL: {
        // From the program: no notifications, as on the platform.
        if (wParam >= t.tabs.size()) return -1;
        int old = t.current;
        select(hwnd, t, static_cast<int>(wParam), false);
        // Returns the previous index, while an index out of range gives -1 and leaves the
        // selection alone.
        return old;
    }
    case TCM_GETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (!item || wParam >= t.tabs.size()) return FALSE;
        const Tab& tab = t.tabs[wParam];
        // Text is copied only if the caller asked for it and supplied a buffer with a positive
        // size.
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
            ps::copyTruncated(item->pszText, static_cast<size_t>(item->cchTextMax), tab.text);
        if (item->mask & TCIF_PARAM) item->lParam = tab.param;
        return TRUE;
    }
    case TCM_SETITEMW: {
        auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (!item || wParam >= t.tabs.size()) return FALSE;
        // Fields not named in the mask keep their old values.
        if ((item->mask & TCIF_TEXT) && item->pszText) t.tabs[wParam].text = item->pszText;
        if (item->mask & TCIF_PARAM) t.tabs[wParam].param = item->lParam;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || wParam >= t.tabs.size()) return FALSE;
        *r = itemRect(hwnd, t, static_cast<int>(wParam));
        return TRUE;
    }
    case TCM_ADJUSTRECT: {
        // wParam TRUE: from a display area to the window rectangle; FALSE: the other way.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return 0;
        // The two directions undo each other. A window rectangle of 0, 0, 200, 100 gives the
        // display area 4, 26, 196, 96, and TRUE turns that back.
        if (wParam) *r = RECT{r->left - 4, r->top - kTabHeight - 6, r->right + 4, r->bottom + 4};
        else *r = RECT{r->left + 4, r->top + kTabHeight + 6, r->right - 4, r->bottom - 4};
        return 0;
    }
    case WM_LBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Hit testing uses the same rectangles as painting, without the selected tab's extra 2
        // pixels. PtInRect leaves out the right edge, so a point between two neighbours belongs to
        // one of them.
        for (int i = 0; i < static_cast<int>(t.tabs.size()); ++i) {
            RECT r = itemRect(hwnd, t, i);
            if (PtInRect(&r, p)) {
                if (!(styleOf(hwnd) & TCS_FOCUSNEVER)) SetFocus(hwnd);
                select(hwnd, t, i, true);
                break;
            }
        }
        return 0;
    }
    case WM_KEYDOWN:
        if ((wParam == VK_LEFT || wParam == VK_RIGHT) && !t.tabs.empty()) {
            int next = t.current + (wParam == VK_RIGHT ? 1 : -1);
            // The arrows stop at the first and last tab instead of wrapping, though the key still
            // counts as handled.
            if (next >= 0 && next < static_cast<int>(t.tabs.size())) select(hwnd, t, next, true);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // Asks the dialog to leave arrow keys and characters to this control; otherwise the arrows
    // would move the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT: paint(hwnd, t); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT tabControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<TabControl, handle>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
