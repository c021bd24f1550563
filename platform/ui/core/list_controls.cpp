// "ListBox": the shared item list with the list box's messages; only a user's choice notifies the
// parent, never LB_SETCURSEL.
#include "core_private.h"
#include "item_list.h"
#include "ui/dialog.h"
#include "ui/input.h"

namespace ps::ui::detail {

// Keeps a list box's items, selection and row height in a List and serves its window messages from
// them. Messages enter at listBoxProc, and controlProc hands them with the List to handleList. A
// click, an arrow key and the registered user-select message all end in userSelectsInList, which
// repaints and may notify, while the LB_ messages change the items or the selection directly.
// Painting, hit testing and item rectangles all count rows from item 0 at the top with the same
// itemHeight, so they must change together.
UINT userSelectMessage() { return RegisterWindowMessageW(u"PrintSuiteUserSelect"); }

void paintItems(HDC dc, const Items& items, RECT area, int height, HWND owner, UINT ownerDrawType)
{
    for (size_t i = 0; i < items.items.size(); ++i) {
        RECT row{area.left, area.top + static_cast<LONG>(i) * height, area.right, area.top + static_cast<LONG>(i + 1) * height};
        // A row that starts above the bottom edge is still drawn, even if cut off. With an area
        // from 0 to 40 and a height of 16, rows at 0, 16 and 32 are drawn and the one at 48 ends
        // the loop.
        if (row.top >= area.bottom) break;
        bool selected = static_cast<int>(i) == items.selected;
        if (ownerDrawType) {
            DRAWITEMSTRUCT d{ownerDrawType, static_cast<UINT>(idOf(owner)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                             selected ? ODS_SELECTED : 0u, owner, dc, row, items.items[i].data};
            // The send returns only after the parent has handled the message, so the structure can
            // live on the stack.
            SendMessageW(GetParent(owner), WM_DRAWITEM, static_cast<WPARAM>(idOf(owner)), reinterpret_cast<LPARAM>(&d));
            // The highlight is the parent's job too: it learns of the selection only through
            // ODS_SELECTED.
            continue;
        }
        if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
        // Set anew for each row, because the row before may have left the highlight's text colour
        // in the DC.
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text{row.left + 2, row.top, row.right, row.bottom};
        // DT_NOPREFIX shows an ampersand in an item as it is instead of underlining the next
        // letter.
        DrawTextW(dc, items.items[i].text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

namespace {

struct List {
    FontHolder font;
    Items items;
    int itemHeight = 16;
    bool measured = false;
};

void paintList(HWND hwnd, List& l)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = askColours(hwnd, dc, WM_CTLCOLORLISTBOX);
    // Fills the whole client area, which is why WM_ERASEBKGND can answer 1 without drawing.
    FillRect(dc, &r, brush);
    HGDIOBJ old = l.font.select(dc);
    SetBkMode(dc, TRANSPARENT);
    bool ownerDrawn = (styleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    paintItems(dc, l.items, r, l.itemHeight, hwnd, ownerDrawn ? ODT_LISTBOX : 0);
    // Drawn last and inside the client area, so rows can't cover the frame.
    if (styleOf(hwnd) & WS_BORDER) FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

// An index without an item, or the one already selected, changes nothing and sends nothing. A
// negative index becomes a huge WPARAM and fails valid(), so Up on item 0 is ignored.
void userSelectsInList(HWND hwnd, List& l, int index)
{
    if (!l.items.valid(static_cast<WPARAM>(index)) || index == l.items.selected) return;
    l.items.selected = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    // Comes after the selection is stored, so a parent that asks LB_GETCURSEL while handling it
    // gets the new item.
    if (styleOf(hwnd) & LBS_NOTIFY) notifyCommand(hwnd, LBN_SELCHANGE);
}

LRESULT handleList(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The font holder sees each message first; what it handles never reaches the switch.
    if (l.font.handle(message, wParam, result, hwnd, lParam)) return result;
    Items& it = l.items;
    switch (message) {
    case WM_CREATE:
        // The style is read once here; later additions go by this flag.
        it.sorted = (styleOf(hwnd) & LBS_SORT) != 0;
        // An owner-drawn list asks its parent for the item height as it is made.
        if (styleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) measureOwnerDrawn(hwnd, ODT_LISTBOX, l.itemHeight);
        return 0;
    case LB_ADDSTRING: return it.add(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
    // An index from 0 up is taken as given, even in a sorted list; one past the end appends.
    case LB_INSERTSTRING: return it.add(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", static_cast<int>(wParam));
    case LB_DELETESTRING:
        if (!it.valid(wParam)) return LB_ERR;
        it.items.erase(it.items.begin() + static_cast<std::ptrdiff_t>(wParam));
        // The selection stays with its item: with item 3 selected, deleting item 1 makes it 2, and
        // deleting item 3 leaves none.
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
        // Passing -1 is the regular way to clear the selection. It returns -1 as well, the same
        // value as LB_ERR, so the result alone can't tell the two apart.
        return it.selected < 0 && wParam != static_cast<WPARAM>(-1) ? LB_ERR : it.selected;
    case LB_GETTEXT: return it.copyText(wParam, lParam);
    case LB_GETTEXTLEN: return it.textLength(wParam);
    case LB_GETITEMDATA: return it.data(wParam);
    case LB_SETITEMDATA: return it.setData(wParam, lParam) ? TRUE : LB_ERR;
    case LB_FINDSTRING: return it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
    case LB_FINDSTRINGEXACT: return it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), true);
    case LB_SELECTSTRING: {
        LRESULT at = it.find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
        // Without a match the old selection stays. The search starts after wParam, so -1 starts it
        // at item 0.
        if (at >= 0) it.selected = static_cast<int>(at);
        InvalidateRect(hwnd, nullptr, TRUE);
        return at;
    }
    case LB_GETITEMHEIGHT: return l.itemHeight;
    // One height serves all rows, whatever item wParam names. The minimum of 1 keeps rows from
    // collapsing onto each other.
    case LB_SETITEMHEIGHT: l.itemHeight = std::max(1, static_cast<int>(LOWORD(static_cast<DWORD_PTR>(lParam)))); return 0;
    // The list doesn't scroll, so item 0 is at the top.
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
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        // With 16-pixel rows, y = 35 gives item 2. A click below the last row gives an index that
        // userSelectsInList ignores.
        int index = GET_Y_LPARAM(lParam) / std::max(l.itemHeight, 1);
        userSelectsInList(hwnd, l, index);
        // A double click selects first, so LBN_SELCHANGE, if due, reaches the parent before
        // LBN_DBLCLK.
        if (message == WM_LBUTTONDBLCLK && (styleOf(hwnd) & LBS_NOTIFY)) notifyCommand(hwnd, LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            int next = it.selected + (wParam == VK_DOWN ? 1 : -1);
            // With nothing selected, both arrows choose the first item.
            if (it.selected < 0) next = 0;
            userSelectsInList(hwnd, l, next);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // Keeps a dialog from using the arrow keys to move the focus to another control.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: if (styleOf(hwnd) & LBS_NOTIFY) notifyCommand(hwnd, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: if (styleOf(hwnd) & LBS_NOTIFY) notifyCommand(hwnd, LBN_KILLFOCUS); return 0;
    case WM_PAINT: paintList(hwnd, l); return 0;
    case WM_ERASEBKGND: return 1;
    default:
        // The number is registered at run time, so it can't be a case label.
        if (message == userSelectMessage()) {
            userSelectsInList(hwnd, l, static_cast<int>(wParam));
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<List, handleList>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
