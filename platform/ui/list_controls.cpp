// "ListBox" and "ComboBox": an item list (texts, item data, sorting, searching, one selection) with
// the messages of each; only a user's choice notifies the parent, never CB_SETCURSEL or LB_SETCURSEL.
#include <algorithm>
#include <vector>

#include "base/case_map.h"
#include "control_base.h"
#include "ui/dialog.h"
#include "ui/input.h"

namespace ps::ui::detail {

// A user's choice of item `wParam`, as the driver makes it (the drop-down list's click in one step).
UINT userSelectMessage() { return RegisterWindowMessageW(u"PrintSuiteUserSelect"); }

namespace {

// The control keeps its own copy of the text. `data` belongs to the application: it is stored,
// handed back and passed along in WM_DRAWITEM, but not interpreted here.
struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
};

// Shared by both controls, so sorting, searching and selection have one implementation. `selected`
// is -1 or a valid index, and whatever inserts, deletes or clears items has to keep it so, because
// the painting and text code indexes with it after testing only for >= 0. The methods here neither
// repaint nor notify; that is left to the message handlers.
struct Items {
    std::vector<Item> items;
    int selected = -1;
    bool sorted = false;

    // Answers the index where the text landed. In a sorted list with no position given, the text
    // goes after entries that compare equal, so duplicates keep the order in which they were
    // added: adding "B" to "a", "b", "c" gives index 2. A position within the list is obeyed even
    // when it is sorted; otherwise a missing or too large one means the end.
    LRESULT add(std::u16string text, int at = -1)
    {
        if (sorted && at < 0) {
            // The binary search relies on the items already being in compareNoCase order.
            auto it = std::upper_bound(items.begin(), items.end(), text,
                                       [](const std::u16string& t, const Item& i) { return ps::compareNoCase(t, i.text) < 0; });
            at = static_cast<int>(it - items.begin());
        } else if (at < 0 || at > static_cast<int>(items.size())) {
            at = static_cast<int>(items.size());
        }
        items.insert(items.begin() + at, Item{std::move(text), 0});
        // The selection stays with its item, not its index: with item 2 selected, inserting at 2
        // moves the selection to 3. No selection (-1) is below any position and stays -1.
        if (selected >= at) ++selected;
        return at;
    }
    // The index is unsigned, so a -1 converted to WPARAM becomes a huge number and fails this one
    // comparison.
    bool valid(WPARAM index) const { return index < items.size(); }
    // LB_GETTEXT and CB_GETLBTEXT: the item's text into the caller's buffer (which the platform
    // assumes large enough: the callers ask for the length first). -1 for no such item.
    LRESULT copyText(WPARAM index, LPARAM buffer) const
    {
        if (!valid(index) || !buffer) return -1;
        const std::u16string& text = items[index].text;
        std::copy(text.begin(), text.end(), reinterpret_cast<LPWSTR>(buffer));
        reinterpret_cast<LPWSTR>(buffer)[text.size()] = 0;
        return static_cast<LRESULT>(text.size());
    }
    LRESULT textLength(WPARAM index) const { return valid(index) ? static_cast<LRESULT>(items[index].text.size()) : -1; }
    LRESULT data(WPARAM index) const { return valid(index) ? static_cast<LRESULT>(items[index].data) : -1; }
    bool setData(WPARAM index, LPARAM value)
    {
        if (!valid(index)) return false;
        items[index].data = static_cast<ULONG_PTR>(value);
        return true;
    }
    // Prefix match (or whole match) without regard to case, starting after `start` and wrapping.
    LRESULT find(WPARAM start, LPCWSTR text, bool exact) const
    {
        if (!text || items.empty()) return -1;
        std::u16string_view wanted(text);
        size_t first = start < items.size() ? start + 1 : 0;
        for (size_t n = 0; n < items.size(); ++n) {
            size_t i = (first + n) % items.size();
            std::u16string_view t = items[i].text;
            // The length test comes first so that a text shorter than the wanted prefix is not
            // compared at all.
            bool hit = exact ? ps::equalNoCase(t, wanted) : t.size() >= wanted.size() && ps::equalNoCase(t.substr(0, wanted.size()), wanted);
            if (hit) return static_cast<LRESULT>(i);
        }
        return -1;
    }
};

// One itemHeight serves all rows, also in a variable-height owner-drawn list. Painting, hit
// testing and LB_GETITEMRECT compute rows from it separately, so a change to the row geometry has
// to be made in all three.
struct List {
    FontHolder font;
    Items items;
    int itemHeight = 16;
    bool measured = false;
};

// What the control shows depends on its kind: a drop-down list shows the selected item's text, the
// other kinds show editText, which the user can change without touching the selection.
struct Combo {
    FontHolder font;
    Items items;
    std::u16string editText;
    // The open or closed state is what decides which notifications are due, so each place that
    // changes it also sends the matching CBN_ message.
    bool dropped = false;
    // Zero means no limit. It is checked for typed characters, not for WM_SETTEXT or a selected
    // item's text.
    size_t limit = 0;
};

// The parent gets the current height in the record and may overwrite it there. SendMessageW
// returns after the parent has answered, so the record can live on the stack.
void measureOwnerDrawn(HWND hwnd, UINT type, int& height)
{
    MEASUREITEMSTRUCT m{type, static_cast<UINT>(idOf(hwnd)), 0, 0, static_cast<UINT>(height), 0};
    SendMessageW(GetParent(hwnd), WM_MEASUREITEM, static_cast<WPARAM>(idOf(hwnd)), reinterpret_cast<LPARAM>(&m));
    // A zero height would collapse the rows, so it counts as no answer and the old height stays.
    if (m.itemHeight) height = static_cast<int>(m.itemHeight);
}

// ---- ListBox

void paintList(HWND hwnd, List& l)
{
    // Draws from item 0 at the top, which agrees with LB_GETTOPINDEX answering 0. The whole client
    // area is filled first because WM_ERASEBKGND erases nothing.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = askColours(hwnd, dc, WM_CTLCOLORLISTBOX);
    FillRect(dc, &r, brush);
    HGDIOBJ old = l.font.select(dc);
    SetBkMode(dc, TRANSPARENT);
    bool ownerDrawn = (styleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    for (size_t i = 0; i < l.items.items.size(); ++i) {
        RECT row{r.left, r.top + static_cast<LONG>(i) * l.itemHeight, r.right, r.top + static_cast<LONG>(i + 1) * l.itemHeight};
        // Rows are in ascending order, so the first one below the client area ends the work. With
        // 16-pixel rows and a height of 50, rows 0 to 3 are drawn and row 4, at 64, stops the
        // loop.
        if (row.top >= r.bottom) break;
        bool selected = static_cast<int>(i) == l.items.selected;
        if (ownerDrawn) {
            // The parent draws the whole row, including its highlight, and receives the item's
            // data to know what to draw.
            DRAWITEMSTRUCT d{ODT_LISTBOX, static_cast<UINT>(idOf(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                             selected ? ODS_SELECTED : 0u, hwnd, dc, row, l.items.items[i].data};
            SendMessageW(GetParent(hwnd), WM_DRAWITEM, static_cast<WPARAM>(idOf(hwnd)), reinterpret_cast<LPARAM>(&d));
            continue;
        }
        if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text{row.left + 2, row.top, row.right, row.bottom};
        DrawTextW(dc, l.items.items[i].text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (styleOf(hwnd) & WS_BORDER) FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    // The control's font must be out of the DC before the paint ends, so the DC goes back with
    // what it came with.
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

// The common path for clicks, arrow keys and the driver's message. An index outside the list,
// including -1, is ignored, and so is the item already selected, so LBN_SELCHANGE means a real
// change.
void userSelectsInList(HWND hwnd, List& l, int index)
{
    if (!l.items.valid(static_cast<WPARAM>(index)) || index == l.items.selected) return;
    // Stored before the notification, so a parent that asks LB_GETCURSEL from its handler gets the
    // new item.
    l.items.selected = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    if (styleOf(hwnd) & LBS_NOTIFY) notifyCommand(hwnd, LBN_SELCHANGE);
}

LRESULT handleList(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The font helper looks at each message first; when it takes one, the switch below does not
    // see it.
    if (l.font.handle(message, wParam, result, hwnd, lParam)) return result;
    Items& it = l.items;
    switch (message) {
    case WM_CREATE:
        // Read once at creation: changing LBS_SORT later has no effect on where items are added.
        it.sorted = (styleOf(hwnd) & LBS_SORT) != 0;
        // An owner-drawn list asks its parent for the item height as it is made.
        if (styleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) measureOwnerDrawn(hwnd, ODT_LISTBOX, l.itemHeight);
        return 0;
    case LB_ADDSTRING: return it.add(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
    case LB_INSERTSTRING: return it.add(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", static_cast<int>(wParam));
    case LB_DELETESTRING:
        if (!it.valid(wParam)) return LB_ERR;
        it.items.erase(it.items.begin() + static_cast<std::ptrdiff_t>(wParam));
        // Keeps the selection on its item: with item 3 selected, deleting item 1 makes it 2, and
        // deleting item 3 itself leaves none.
        if (it.selected == static_cast<int>(wParam)) it.selected = -1;
        else if (it.selected > static_cast<int>(wParam)) --it.selected;
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(it.items.size());
    case LB_RESETCONTENT:
        it.items.clear();
        it.selected = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT: return static_cast<LRESULT>(it.items.size());
    case LB_GETCURSEL: return it.selected;
    case LB_SETCURSEL:
        it.selected = it.valid(wParam) ? static_cast<int>(wParam) : -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        // Passing -1 is the regular way to clear the selection. LB_ERR is also -1, so the caller
        // sees the same value for that and for a bad index.
        return it.selected < 0 && wParam != static_cast<WPARAM>(-1) ? LB_ERR : it.selected;
    case LB_GETTEXT: return it.copyText(wParam, lParam);
    case LB_GETTEXTLEN: return it.textLength(wParam);
    case LB_GETITEMDATA: return it.data(wParam);
    case LB_SETITEMDATA: return it.setData(wParam, lParam) ? TRUE : LB_ERR;
    case LB_FINDSTRING: return it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
    case LB_FINDSTRINGEXACT: return it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), true);
    case LB_SELECTSTRING: {
        LRESULT at = it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
        // A miss leaves the selection as it was. As with LB_SETCURSEL, the parent is not notified,
        // since the program made the choice.
        if (at >= 0) it.selected = static_cast<int>(at);
        InvalidateRect(hwnd, nullptr, TRUE);
        return at;
    }
    case LB_GETITEMHEIGHT: return l.itemHeight;
    // The height comes from the low word and is at least 1, so rows cannot become empty.
    case LB_SETITEMHEIGHT: l.itemHeight = std::max(1, static_cast<int>(LOWORD(static_cast<DWORD_PTR>(lParam)))); return 0;
    case LB_GETTOPINDEX: return 0;
    case LB_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !it.valid(wParam)) return LB_ERR;
        RECT client;
        GetClientRect(hwnd, &client);
        *r = RECT{0, static_cast<LONG>(wParam) * l.itemHeight, client.right, static_cast<LONG>(wParam + 1) * l.itemHeight};
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
        // An owner-drawn list measures again when it is resized (a list that follows its dialog's size).
        if (styleOf(hwnd) & LBS_OWNERDRAWVARIABLE) measureOwnerDrawn(hwnd, ODT_LISTBOX, l.itemHeight);
        // Passed on as well, so the default handling of the move or resize still takes place.
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        // A click at y = 40 with 16-pixel rows gives item 2. A click below the last item gives an
        // index outside the list, which userSelectsInList ignores.
        int index = GET_Y_LPARAM(lParam) / std::max(l.itemHeight, 1);
        userSelectsInList(hwnd, l, index);
        // Comes after any LBN_SELCHANGE, so the parent already knows the new selection when it
        // acts on the double click.
        if (message == WM_LBUTTONDBLCLK && (styleOf(hwnd) & LBS_NOTIFY)) notifyCommand(hwnd, LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            int next = it.selected + (wParam == VK_DOWN ? 1 : -1);
            // With nothing selected, either arrow picks the first item. At the ends the next index
            // is invalid and the selection stays put.
            if (it.selected < 0) next = 0;
            userSelectsInList(hwnd, l, next);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // Claims the arrow keys, which a dialog would otherwise use to move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: if (styleOf(hwnd) & LBS_NOTIFY) notifyCommand(hwnd, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: if (styleOf(hwnd) & LBS_NOTIFY) notifyCommand(hwnd, LBN_KILLFOCUS); return 0;
    case WM_PAINT: paintList(hwnd, l); return 0;
    case WM_ERASEBKGND: return 1;
    default:
        // The number of a registered message is known only at run time, so it cannot be a case
        // label.
        if (message == userSelectMessage()) {
            userSelectsInList(hwnd, l, static_cast<int>(wParam));
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// ---- ComboBox

DWORD comboKind(HWND hwnd) { return static_cast<DWORD>(styleOf(hwnd)) & 0x3; }

// Draws the field, then the text or the parent's drawing, then the button over the right end.
void paintCombo(HWND hwnd, Combo& c)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    bool list = comboKind(hwnd) == CBS_DROPDOWNLIST;
    HBRUSH brush = askColours(hwnd, dc, list ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    HGDIOBJ old = c.font.select(dc);
    if (comboKind(hwnd) != CBS_SIMPLE) {
        // A closed drop-down shows only its selection field; the rest of the template's height is
        // the list's room when it drops, and the dialog shows through it.
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        // Measured after the control's font is selected, since the field follows it: a text height
        // of 16 gives a field of 24 pixels, or less if the window is smaller.
        r.bottom = std::min(r.bottom, r.top + tm.tmHeight + 8);
    }
    FillRect(dc, &r, list ? GetSysColorBrush(COLOR_WINDOW) : brush);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    // Stops 18 pixels short of the right edge, leaving room for the button drawn below.
    RECT text{r.left + 3, r.top, r.right - 18, r.bottom};
    std::u16string shown = list ? (c.items.selected >= 0 ? c.items.items[static_cast<size_t>(c.items.selected)].text : u"") : c.editText;
    if (styleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        // With no selection the item number is -1 as an unsigned value and the data is 0, so an
        // owner that draws items has to check for that number before looking one up.
        DRAWITEMSTRUCT d{ODT_COMBOBOX, static_cast<UINT>(idOf(hwnd)), static_cast<UINT>(c.items.selected), ODA_DRAWENTIRE, 0u,
                         hwnd, dc, text,
                         c.items.selected >= 0 ? c.items.items[static_cast<size_t>(c.items.selected)].data : 0};
        SendMessageW(GetParent(hwnd), WM_DRAWITEM, static_cast<WPARAM>(idOf(hwnd)), reinterpret_cast<LPARAM>(&d));
    } else {
        DrawTextW(dc, shown.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    RECT button{r.right - 17, r.top + 1, r.right - 1, r.bottom - 1};
    FillRect(dc, &button, GetSysColorBrush(COLOR_3DFACE));
    // The arrow of the drop-down button.
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 2;
    // Four one-pixel rows, 7, 5, 3 and 1 pixels wide and centred on cx, make a triangle pointing
    // down.
    for (int i = 0; i < 4; ++i) {
        RECT line{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

// Copies the selected item's text into the edit field. Without a selection the field is left
// alone; a caller that wants it empty clears it itself.
void setComboText(Combo& c)
{
    if (c.items.selected >= 0) c.editText = c.items.items[static_cast<size_t>(c.items.selected)].text;
}

// A user's choice: the list drops, the selection changes, the choice is confirmed, the list closes.
void userChoosesInCombo(HWND hwnd, Combo& c, int index)
{
    // An invalid index does nothing at all, not even the drop-down notifications.
    if (!c.items.valid(static_cast<WPARAM>(index))) return;
    // A list that is already open has reported CBN_DROPDOWN before, so the parent gets one for
    // each opening.
    if (!c.dropped) notifyCommand(hwnd, CBN_DROPDOWN);
    c.dropped = false;
    // Compared before the selection is overwritten. Choosing the same item again skips
    // CBN_SELCHANGE, but CBN_SELENDOK and CBN_CLOSEUP still follow.
    bool changed = index != c.items.selected;
    c.items.selected = index;
    // State and text are complete before the notifications below, because the parent's handler may
    // read them straight away.
    setComboText(c);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (changed) notifyCommand(hwnd, CBN_SELCHANGE);
    notifyCommand(hwnd, CBN_SELENDOK);
    notifyCommand(hwnd, CBN_CLOSEUP);
}

LRESULT handleCombo(HWND hwnd, Combo& c, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (c.font.handle(message, wParam, result, hwnd, lParam)) return result;
    Items& it = c.items;
    switch (message) {
    case WM_CREATE:
        it.sorted = (styleOf(hwnd) & CBS_SORT) != 0;
        if (styleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
            int height = 16;
            // The parent still gets its WM_MEASUREITEM, as owner-drawn parents expect, but the
            // answer is not kept: the field's height comes from the font.
            measureOwnerDrawn(hwnd, ODT_COMBOBOX, height);
        }
        return 0;
    case CB_ADDSTRING: return it.add(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
    case CB_INSERTSTRING: return it.add(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", static_cast<int>(wParam));
    case CB_DELETESTRING:
        if (!it.valid(wParam)) return CB_ERR;
        it.items.erase(it.items.begin() + static_cast<std::ptrdiff_t>(wParam));
        if (it.selected == static_cast<int>(wParam)) it.selected = -1;
        else if (it.selected > static_cast<int>(wParam)) --it.selected;
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(it.items.size());
    case CB_RESETCONTENT:
        it.items.clear();
        it.selected = -1;
        // The edit text goes too, so an emptied combo box does not go on showing an old item.
        c.editText.clear();
        InvalidateRect(hwnd, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT: return static_cast<LRESULT>(it.items.size());
    case CB_GETCURSEL: return it.selected;
    case CB_SETCURSEL:
        // Out of range: CB_ERR and no selection at all. Never a notification.
        if (!it.valid(wParam)) {
            it.selected = -1;
            c.editText.clear();
            InvalidateRect(hwnd, nullptr, TRUE);
            return CB_ERR;
        }
        it.selected = static_cast<int>(wParam);
        setComboText(c);
        InvalidateRect(hwnd, nullptr, TRUE);
        return it.selected;
    case CB_GETLBTEXT: return it.copyText(wParam, lParam);
    case CB_GETLBTEXTLEN: return it.textLength(wParam);
    case CB_GETITEMDATA: return it.data(wParam);
    case CB_SETITEMDATA: return it.setData(wParam, lParam) ? CB_OKAY : CB_ERR;
    case CB_FINDSTRING: return it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
    case CB_FINDSTRINGEXACT: return it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), true);
    case CB_SELECTSTRING: {
        LRESULT at = it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
        // A miss changes neither the selection nor the edit text, unlike CB_SETCURSEL with a bad
        // index.
        if (at >= 0) {
            it.selected = static_cast<int>(at);
            setComboText(c);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return at;
    }
    case CB_LIMITTEXT: c.limit = wParam; return TRUE;
    case CB_SETEDITSEL: return comboKind(hwnd) == CBS_DROPDOWNLIST ? CB_ERR : TRUE;
    case CB_SETDROPPEDWIDTH: return static_cast<LRESULT>(wParam);
    case CB_GETDROPPEDSTATE: return c.dropped ? TRUE : FALSE;
    case CB_SHOWDROPDOWN:
        // Asking for the state it is already in sends nothing, so CBN_DROPDOWN and CBN_CLOSEUP
        // stay paired.
        if ((wParam != 0) != c.dropped) {
            c.dropped = wParam != 0;
            notifyCommand(hwnd, c.dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        }
        return TRUE;
    case WM_SETTEXT:
        // A drop-down list has no text of its own to set; it shows the selected item.
        if (comboKind(hwnd) == CBS_DROPDOWNLIST) return CB_ERR;
        c.editText = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case WM_GETTEXT: {
        std::u16string text = comboKind(hwnd) == CBS_DROPDOWNLIST ? (it.selected >= 0 ? it.items[static_cast<size_t>(it.selected)].text : u"")
                                                                   : c.editText;
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0) return 0;
        // wParam counts the terminator: "Landscape" into a buffer of 5 copies "Land" and answers
        // 4.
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
        // Both notifications come after the text has changed, so the parent reads the new text in
        // either.
        notifyCommand(hwnd, CBN_EDITUPDATE);
        notifyCommand(hwnd, CBN_EDITCHANGE);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        c.dropped = !c.dropped;
        notifyCommand(hwnd, c.dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        return 0;
    case WM_KEYDOWN:
        // Escape is taken only while the list is open; otherwise it goes to the default handling.
        if (wParam == VK_ESCAPE && c.dropped) {
            c.dropped = false;
            notifyCommand(hwnd, CBN_SELENDCANCEL);
            notifyCommand(hwnd, CBN_CLOSEUP);
            return 0;
        }
        if ((wParam == VK_UP || wParam == VK_DOWN) && !it.items.empty()) {
            // Starts at the first item when nothing is selected. A step past either end fails the
            // test below and nothing is sent.
            int next = it.selected < 0 ? 0 : it.selected + (wParam == VK_DOWN ? 1 : -1);
            if (it.valid(static_cast<WPARAM>(next)) && next != it.selected) {
                it.selected = next;
                setComboText(c);
                InvalidateRect(hwnd, nullptr, TRUE);
                notifyCommand(hwnd, CBN_SELCHANGE);
                // With the list closed an arrow key is a finished choice and is confirmed at once;
                // with it open the user is still browsing.
                if (!c.dropped) notifyCommand(hwnd, CBN_SELENDOK);
            }
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: {
        auto* msg = reinterpret_cast<const MSG*>(lParam);
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // While the list is open, Escape has to reach the WM_KEYDOWN case above and not be taken
        // by the dialog as Cancel. The message pointer is null when the dialog asks in general,
        // hence the test.
        if (c.dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS: notifyCommand(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
        // Losing the focus with the list open counts as a cancel, reported before CBN_KILLFOCUS so
        // the parent sees the list close first.
        if (c.dropped) {
            c.dropped = false;
            notifyCommand(hwnd, CBN_SELENDCANCEL);
            notifyCommand(hwnd, CBN_CLOSEUP);
        }
        notifyCommand(hwnd, CBN_KILLFOCUS);
        return 0;
    case WM_PAINT: paintCombo(hwnd, c); return 0;
    // Nothing is erased, so the area below a drop-down's field keeps what the dialog drew there.
    case WM_ERASEBKGND: return 1;
    default:
        if (message == userSelectMessage()) {
            userChoosesInCombo(hwnd, c, static_cast<int>(wParam));
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// controlProc takes the state type and the handler as template arguments, so handleList is given
// its List and does not look it up.
LRESULT listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<List, handleList>(hwnd, message, wParam, lParam);
}

LRESULT comboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<Combo, handleCombo>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
