// "ComboBox" and its drop-down list "ComboLBox": a selection field over the shared item list. A
// drop-down combo is only as tall as its field; the height it was made with is the list's room.
#include "core_private.h"
#include "item_list.h"
#include "ui/dialog.h"
#include "ui/input.h"

namespace ps::ui::detail {

namespace {

// The 3-pixel sunken edge above and below the selection field.
constexpr int kFieldEdges = 6;

// The state behind one combo box. The combo window handles input and owns the items; the drop-down
// list is a separate window that holds only the combo's handle and reads this state through it.
// Measurements build on each other: the font gives the default field and row heights, the field
// gives the closed height, and the dropped height minus the closed height is the room left for the
// list.
struct Combo {
    FontHolder font;
    // Its selected member is -1 when nothing is chosen, so it is tested before being used as an
    // index.
    Items items;
    // The field's text for the kinds that can be typed in. A CBS_DROPDOWNLIST combo shows the
    // selected item's text instead.
    std::u16string editText;
    // Set through drop(). It stays false for a simple combo, whose list is part of its own window.
    bool dropped = false;
    // The longest text that typing may reach, in UTF-16 units; 0 means no limit. WM_SETTEXT does
    // not check it.
    size_t limit = 0;
    int droppedHeight = 0;     // the whole combo's height with its list dropped
    int fieldHeight = 0;       // CB_SETITEMHEIGHT −1; 0 = from the font
    int itemHeight = 0;        // the list's rows; 0 = from the font
    HWND list = nullptr;       // the drop-down list, made when it first drops
};

// The low two style bits hold the kind: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3.
DWORD comboKind(HWND hwnd) { return static_cast<DWORD>(styleOf(hwnd)) & 0x3; }
bool dropsDown(HWND hwnd) { return comboKind(hwnd) != CBS_SIMPLE; }

// Measures in a temporary memory DC, so it works outside painting. If no metrics come back, tm
// keeps its zeros and 13 is used, so the result is never zero.
int fontHeight(const Combo& c)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = c.font.select(dc);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight ? tm.tmHeight : 13;
}

// The selection field (CB_GETITEMHEIGHT −1): the font's cell and a pixel above and below it.
int fieldHeight(const Combo& c) { return c.fieldHeight ? c.fieldHeight : fontHeight(c) + 2; }
int itemHeight(const Combo& c) { return c.itemHeight ? c.itemHeight : fontHeight(c); }
// With a 16-pixel font and no height set, the field is 18 and the closed combo 24 pixels high.
int closedHeight(const Combo& c) { return fieldHeight(c) + kFieldEdges; }

// A drop-down combo takes the height of its field; the height asked for (a template's, a
// MoveWindow's) becomes the height it has with the list dropped, in the WM_WINDOWPOSCHANGING below.
void fitClosed(HWND hwnd, const Combo& c)
{
    if (!dropsDown(hwnd)) return;
    RECT r;
    GetWindowRect(hwnd, &r);
    // Asks for exactly the closed height, which WM_WINDOWPOSCHANGING lets through unchanged. That
    // is how this resize avoids overwriting the dropped height.
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, closedHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The list's rows in `area`; owner-drawn combos draw their own rows.
void paintRows(HWND combo, const Combo& c, HDC dc, RECT area)
{
    bool ownerDrawn = (styleOf(combo) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    paintItems(dc, c.items, area, itemHeight(c), combo, ownerDrawn ? ODT_COMBOBOX : 0);
}

// Shows the list below the field, as tall as the combo's dropped height leaves it, or hides it.
void showList(HWND hwnd, Combo& c, bool show)
{
    if (!show) {
        // The list window is only hidden, so the next drop can reuse it.
        if (c.list) ShowWindow(c.list, SW_HIDE);
        return;
    }
    RECT r;
    GetWindowRect(hwnd, &r);
    // A combo 120 high when dropped and 24 when closed leaves 96 for the list. If too little is
    // left, the list still gets one row and two pixels for its border.
    int height = std::max(c.droppedHeight - static_cast<int>(r.bottom - r.top), itemHeight(c) + 2);
    // Made on first use, or again if the window has gone. The combo's handle goes along as the
    // creation parameter, where the list picks it up in WM_CREATE. The no-activate style keeps the
    // focus on the combo; losing it would close the list through WM_KILLFOCUS.
    if (!c.list || !IsWindow(c.list))
        c.list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"ComboLBox", u"", WS_POPUP | WS_BORDER,
                                 r.left, r.bottom, r.right - r.left, height, GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, hwnd);
    // Placed anew on each drop, because the combo may have moved or changed size since the last
    // one.
    if (c.list)
        SetWindowPos(c.list, HWND_TOPMOST, r.left, r.bottom, r.right - r.left, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Changes the state and the list window but sends no notification, so each caller can send its own
// in the order it needs.
void drop(HWND hwnd, Combo& c, bool dropped)
{
    c.dropped = dropped;
    if (dropsDown(hwnd)) showList(hwnd, c, dropped);
}

// The list drops (CBN_DROPDOWN first, so the parent can still fill it) or closes (CBN_CLOSEUP after).
void openList(HWND hwnd, Combo& c, bool open)
{
    if (open) notifyCommand(hwnd, CBN_DROPDOWN);
    drop(hwnd, c, open);
    if (!open) notifyCommand(hwnd, CBN_CLOSEUP);
}

// The field and, while it is out, the list show the items anew.
void redraw(HWND hwnd, const Combo& c)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    if (c.list && c.dropped) InvalidateRect(c.list, nullptr, TRUE);
}

void paintCombo(HWND hwnd, Combo& c)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT client;
    GetClientRect(hwnd, &client);
    bool list = comboKind(hwnd) == CBS_DROPDOWNLIST;
    HBRUSH brush = askColours(hwnd, dc, list ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    HGDIOBJ old = c.font.select(dc);
    // A simple combo shows its list under the field all the time, within its own height.
    RECT r{client.left, client.top, client.right, std::min<LONG>(client.bottom, client.top + closedHeight(c))};
    FillRect(dc, &r, list ? GetSysColorBrush(COLOR_WINDOW) : brush);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    // A combo with a button keeps 18 pixels free on the right for it; a simple one needs only the
    // margin.
    RECT text{r.left + 3, r.top, r.right - (dropsDown(hwnd) ? 18 : 3), r.bottom};
    std::u16string shown = list ? (c.items.selected >= 0 ? c.items.items[static_cast<size_t>(c.items.selected)].text : u"") : c.editText;
    if (styleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        // With nothing selected, the item number is -1 cast to UINT and the item data is 0.
        DRAWITEMSTRUCT d{ODT_COMBOBOX, static_cast<UINT>(idOf(hwnd)), static_cast<UINT>(c.items.selected), ODA_DRAWENTIRE, 0u,
                         hwnd, dc, text,
                         c.items.selected >= 0 ? c.items.items[static_cast<size_t>(c.items.selected)].data : 0};
        SendMessageW(GetParent(hwnd), WM_DRAWITEM, static_cast<WPARAM>(idOf(hwnd)), reinterpret_cast<LPARAM>(&d));
    } else {
        DrawTextW(dc, shown.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (dropsDown(hwnd)) {
        RECT button{r.right - 17, r.top + 1, r.right - 1, r.bottom - 1};
        FillRect(dc, &button, GetSysColorBrush(COLOR_3DFACE));
        // The arrow of the drop-down button.
        int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 2;
        // Four one-pixel rows, 7, 5, 3 and 1 pixels wide, form a triangle pointing down.
        for (int i = 0; i < 4; ++i) {
            RECT line{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
        }
    } else if (client.bottom > r.bottom) {
        RECT rows{client.left, r.bottom, client.right, client.bottom};
        FillRect(dc, &rows, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(dc, &rows, GetSysColorBrush(COLOR_3DSHADOW));
        // The rows start one pixel inside the frame. The click handler for a simple combo
        // subtracts the same pixel, so both have to change together.
        paintRows(hwnd, c, dc, RECT{rows.left + 1, rows.top + 1, rows.right - 1, rows.bottom - 1});
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

void setComboText(Combo& c)
{
    // Without a selection the text stays as it is, so typed text is not lost.
    if (c.items.selected >= 0) c.editText = c.items.items[static_cast<size_t>(c.items.selected)].text;
}

// A user's choice: the list drops, the selection changes, the choice is confirmed, the list closes.
void userChoosesInCombo(HWND hwnd, Combo& c, int index)
{
    // A click below the last row gives an index that no item has; it ends here with no
    // notification.
    if (!c.items.valid(static_cast<WPARAM>(index))) return;
    if (!c.dropped) notifyCommand(hwnd, CBN_DROPDOWN);
    // Uses drop() and not openList(), because CBN_CLOSEUP has to wait until the choice has been
    // reported.
    drop(hwnd, c, false);
    // Compared before the selection is overwritten. Choosing the current row again sends
    // CBN_SELENDOK and CBN_CLOSEUP but no CBN_SELCHANGE.
    bool changed = index != c.items.selected;
    c.items.selected = index;
    setComboText(c);
    redraw(hwnd, c);
    if (changed) notifyCommand(hwnd, CBN_SELCHANGE);
    notifyCommand(hwnd, CBN_SELENDOK);
    notifyCommand(hwnd, CBN_CLOSEUP);
}

LRESULT handleCombo(HWND hwnd, Combo& c, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (c.font.handle(message, wParam, result, hwnd, lParam)) {
        // A new font gives the field a new height; the dropped height stays.
        if (message == WM_SETFONT) fitClosed(hwnd, c);
        return result;
    }
    Items& it = c.items;
    switch (message) {
    case WM_CREATE: {
        it.sorted = (styleOf(hwnd) & CBS_SORT) != 0;
        if (styleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
            // The font's height is what measureOwnerDrawn starts from. Storing the result as the
            // row height means that a later font change no longer alters the rows.
            int height = fontHeight(c);
            measureOwnerDrawn(hwnd, ODT_COMBOBOX, height);
            c.itemHeight = height;
        }
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // A combo created 120 pixels high remembers 120 here and is then shrunk to its closed
        // height.
        c.droppedHeight = cs ? cs->cy : 0;
        fitClosed(hwnd, c);
        return 0;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // Turns a requested height into the dropped height and keeps the window at its closed
        // height. Moves with SWP_NOSIZE are skipped because their cy carries no request.
        if (dropsDown(hwnd) && pos && !(pos->flags & SWP_NOSIZE) && pos->cy != closedHeight(c)) {
            c.droppedHeight = pos->cy;
            pos->cy = closedHeight(c);
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_DESTROY:
        // The list is a pop-up owned by the top-level window, not a child of the combo, so it
        // would not go away with the combo by itself.
        if (c.list) DestroyWindow(c.list);
        c.list = nullptr;
        return 0;
    case CB_ADDSTRING: return it.add(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
    case CB_INSERTSTRING: return it.add(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", static_cast<int>(wParam));
    case CB_DELETESTRING:
        if (!it.valid(wParam)) return CB_ERR;
        it.items.erase(it.items.begin() + static_cast<std::ptrdiff_t>(wParam));
        // Keeps the selection on the same item: with item 3 selected, deleting item 1 moves it to
        // 2, while deleting item 3 leaves nothing selected.
        if (it.selected == static_cast<int>(wParam)) it.selected = -1;
        else if (it.selected > static_cast<int>(wParam)) --it.selected;
        redraw(hwnd, c);
        return static_cast<LRESULT>(it.items.size());
    case CB_RESETCONTENT:
        it.items.clear();
        it.selected = -1;
        c.editText.clear();
        redraw(hwnd, c);
        return CB_OKAY;
    case CB_GETCOUNT: return static_cast<LRESULT>(it.items.size());
    case CB_GETCURSEL: return it.selected;
    case CB_SETCURSEL:
        // Out of range: CB_ERR and no selection at all. Never a notification.
        if (!it.valid(wParam)) {
            it.selected = -1;
            c.editText.clear();
            redraw(hwnd, c);
            return CB_ERR;
        }
        it.selected = static_cast<int>(wParam);
        setComboText(c);
        redraw(hwnd, c);
        return it.selected;
    case CB_GETLBTEXT: return it.copyText(wParam, lParam);
    case CB_GETLBTEXTLEN: return it.textLength(wParam);
    case CB_GETITEMDATA: return it.data(wParam);
    case CB_SETITEMDATA: return it.setData(wParam, lParam) ? CB_OKAY : CB_ERR;
    // The last argument tells the two searches apart: false here, and true for the exact search
    // below.
    case CB_FINDSTRING: return it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
    case CB_FINDSTRINGEXACT: return it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), true);
    case CB_SELECTSTRING: {
        LRESULT at = it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
        // Without a match the selection and text stay as they were. Like CB_SETCURSEL, this sends
        // no notification.
        if (at >= 0) {
            it.selected = static_cast<int>(at);
            setComboText(c);
            redraw(hwnd, c);
        }
        return at;
    }
    case CB_LIMITTEXT: c.limit = wParam; return TRUE;
    case CB_SETEDITSEL: return comboKind(hwnd) == CBS_DROPDOWNLIST ? CB_ERR : TRUE;
    case CB_SETDROPPEDWIDTH: return static_cast<LRESULT>(wParam);
    case CB_GETDROPPEDSTATE: return c.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        // The combo as it stands dropped, in screen coordinates: from its field's top left to the
        // list's bottom right.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return FALSE;
        GetWindowRect(hwnd, r);
        // The maximum keeps the rectangle from ending above the field's own bottom. With the top
        // at 100 and a dropped height of 120, the bottom is 220.
        if (dropsDown(hwnd)) r->bottom = r->top + std::max<LONG>(c.droppedHeight, r->bottom - r->top);
        return TRUE;
    }
    case CB_GETITEMHEIGHT:
        // Index -1 asks for the selection field; other indexes give the one height that the rows
        // share.
        return wParam == static_cast<WPARAM>(-1) ? fieldHeight(c) : itemHeight(c);
    case CB_SETITEMHEIGHT: {
        // Only the low word counts, so the height lies between 0 and 65535, and 0 is refused.
        int height = static_cast<int>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        if (height <= 0) return CB_ERR;
        if (wParam == static_cast<WPARAM>(-1)) {
            c.fieldHeight = height;
            // The field's height is part of the closed height, so the window must be resized; a
            // new row height leaves the window's size alone.
            fitClosed(hwnd, c);
        } else {
            c.itemHeight = height;
        }
        redraw(hwnd, c);
        return CB_OKAY;
    }
    // Asking for the state the list is already in does nothing, so the parent gets no repeated
    // CBN_DROPDOWN or CBN_CLOSEUP.
    case CB_SHOWDROPDOWN:
        // A simple combo's list is always shown.
        if (dropsDown(hwnd) && (wParam != 0) != c.dropped) openList(hwnd, c, wParam != 0);
        return TRUE;
    case WM_SETTEXT:
        // This kind shows only its items, so it takes no text of its own.
        if (comboKind(hwnd) == CBS_DROPDOWNLIST) return CB_ERR;
        c.editText = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        redraw(hwnd, c);
        return TRUE;
    case WM_GETTEXT: {
        std::u16string text = comboKind(hwnd) == CBS_DROPDOWNLIST ? (it.selected >= 0 ? it.items[static_cast<size_t>(it.selected)].text : u"")
                                                                   : c.editText;
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        // A zero size has to be turned away first, since wParam - 1 below would wrap round to a
        // huge count.
        if (!buffer || wParam == 0) return 0;
        // The size includes the terminating null: five characters read into a buffer of four give
        // three characters, the null and a result of 3.
        size_t n = std::min<size_t>(text.size(), wParam - 1);
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(comboKind(hwnd) == CBS_DROPDOWNLIST ? (it.selected >= 0 ? it.items[static_cast<size_t>(it.selected)].text.size() : 0)
                                                                        : c.editText.size());
    case WM_CHAR:
        if (comboKind(hwnd) == CBS_DROPDOWNLIST || wParam < 0x20) return 0;
        if (c.limit && c.editText.size() >= c.limit) return 0;
        c.editText.push_back(static_cast<char16_t>(wParam));
        // The character is already in the text when both notifications go out, so a parent that
        // reads the text gets the new one.
        notifyCommand(hwnd, CBN_EDITUPDATE);
        notifyCommand(hwnd, CBN_EDITCHANGE);
        redraw(hwnd, c);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        if (!dropsDown(hwnd)) {
            // A click on a simple combo's list chooses the row under it.
            int y = GET_Y_LPARAM(lParam) - closedHeight(c) - 1;
            // With a closed height of 24 and 16-pixel rows, a click at 60 gives 35 and so row 2.
            // The test for negative values is needed because division rounds toward zero, so a
            // click on the field could otherwise choose row 0.
            if (y >= 0) userChoosesInCombo(hwnd, c, y / std::max(itemHeight(c), 1));
            return 0;
        }
        openList(hwnd, c, !c.dropped);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && c.dropped) {
            // Closed with drop() so that CBN_SELENDCANCEL reaches the parent before CBN_CLOSEUP.
            drop(hwnd, c, false);
            notifyCommand(hwnd, CBN_SELENDCANCEL);
            notifyCommand(hwnd, CBN_CLOSEUP);
            return 0;
        }
        if ((wParam == VK_UP || wParam == VK_DOWN) && !it.items.empty()) {
            // With nothing selected, either arrow goes to the first item. At the ends, next is -1
            // or the item count, which the check below rejects, so nothing is sent.
            int next = it.selected < 0 ? 0 : it.selected + (wParam == VK_DOWN ? 1 : -1);
            if (it.valid(static_cast<WPARAM>(next)) && next != it.selected) {
                it.selected = next;
                setComboText(c);
                redraw(hwnd, c);
                notifyCommand(hwnd, CBN_SELCHANGE);
                // With the list closed, an arrow key is a finished choice and is confirmed at
                // once. While the list is out, only CBN_SELCHANGE is sent.
                if (!c.dropped) notifyCommand(hwnd, CBN_SELENDOK);
            }
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: {
        auto* msg = reinterpret_cast<const MSG*>(lParam);
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // While the list is out, Enter and Escape are claimed from the dialog, which would
        // otherwise use them for its default and cancel buttons.
        if (c.dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS: notifyCommand(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
        // Leaving the combo with its list out counts as cancelling, and the parent hears of that
        // before CBN_KILLFOCUS.
        if (c.dropped) {
            drop(hwnd, c, false);
            notifyCommand(hwnd, CBN_SELENDCANCEL);
            notifyCommand(hwnd, CBN_CLOSEUP);
        }
        notifyCommand(hwnd, CBN_KILLFOCUS);
        return 0;
    case WM_PAINT: paintCombo(hwnd, c); return 0;
    case WM_ERASEBKGND: return 1;
    default:
        // A choice sent by message takes the same path as a click on a row and gives the same
        // notifications, with the index in wParam.
        if (message == userSelectMessage()) {
            userChoosesInCombo(hwnd, c, static_cast<int>(wParam));
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// ---- The drop-down list: a pop-up over everything, drawing and choosing its combo's items.

struct DropList {
    // Kept as a handle and not as a pointer to the state, so it can be checked before each use.
    HWND combo = nullptr;
};

// Looks the state up afresh on each call and gives null once the combo's window is gone; the list
// then paints an empty background and ignores clicks.
Combo* comboOf(const DropList& l) { return IsWindow(l.combo) ? controlState<Combo>(l.combo) : nullptr; }

LRESULT handleDropList(HWND hwnd, DropList& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // This is the combo's handle that showList passed as the last argument when creating the
        // window.
        l.combo = cs ? static_cast<HWND>(cs->lpCreateParams) : nullptr;
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (!dc) return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        if (Combo* c = comboOf(l)) {
            // The list has no font of its own and draws with the combo's, which matches the row
            // height worked out from that font.
            HGDIOBJ old = c->font.select(dc);
            SetBkMode(dc, TRANSPARENT);
            paintRows(l.combo, *c, dc, r);
            SelectObject(dc, old);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
        // The border lies outside the client area, so no offset is subtracted here: with 16-pixel
        // rows, a click at 40 is row 2.
        if (Combo* c = comboOf(l)) userChoosesInCombo(l.combo, *c, GET_Y_LPARAM(lParam) / std::max(itemHeight(*c), 1));
        return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// Binds the window to a Combo as its state. comboOf asks for the state of a combo window under
// this same type, so the two have to agree.
LRESULT comboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<Combo, handleCombo>(hwnd, message, wParam, lParam);
}

LRESULT comboListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<DropList, handleDropList>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
