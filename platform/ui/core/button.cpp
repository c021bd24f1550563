// The "Button" class: push and default push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons.
#include <algorithm>
#include <vector>

#include "control_base.h"
#include "core_private.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/input.h"

namespace ps::ui::detail {

namespace {

// Draws and runs a button control whose exact kind is read from the low style bits on each
// message, so changing the style changes the behaviour at once. The handler turns mouse and
// keyboard input into a pressed state and, when a press is completed, into a click. A click first
// updates the check state by sending BM_SETCHECK back through the handler, then notifies the
// parent. Painting works only from the state kept here, the window's style, text and enabled
// state, so code that changes one of them also invalidates the window.
struct Button {
    FontHolder font;
    // One of BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE (0 to 2). BM_SETCHECK is the one
    // place that writes it and keeps it in that range.
    WPARAM check = BST_UNCHECKED;
    bool pushed = false;     // drawn pressed
    bool tracking = false;   // the left button went down on it and it holds the capture
    // Set by a space key-down received here, so that a key-up counts as a click only if its
    // key-down came here too.
    bool spaceDown = false;
    bool focused = false;
    // Borrowed: nothing here frees it, and BM_SETIMAGE hands the previous handle back to the
    // caller.
    HANDLE image = nullptr;
};

DWORD kind(HWND hwnd) { return static_cast<DWORD>(styleOf(hwnd)) & BS_TYPEMASK; }

bool isCheckKind(DWORD k)
{
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE || k == BS_RADIOBUTTON ||
           k == BS_AUTORADIOBUTTON;
}

bool isRadio(DWORD k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }

void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// An automatic radio button checks itself and clears the automatic radio buttons of its group.
void checkInGroup(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    std::vector<HWND> siblings;
    // Siblings are gathered in z-order, which is also the order in which WS_GROUP splits them into
    // groups.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    // If the button is not among its parent's children, nothing is changed, not even its own
    // check.
    if (at == siblings.end()) return;
    size_t index = static_cast<size_t>(at - siblings.begin());
    // The group runs from the nearest WS_GROUP at or before this button to just before the next
    // one. With A(group) B C D(group) and C clicked, first goes 2, 1, 0 and last stays 2, so A to
    // C are visited and D is not.
    size_t first = index;
    while (first > 0 && !(styleOf(siblings[first]) & WS_GROUP)) --first;
    size_t last = index;
    while (last + 1 < siblings.size() && !(styleOf(siblings[last + 1]) & WS_GROUP)) ++last;
    for (size_t i = first; i <= last; ++i) {
        if (siblings[i] == hwnd) continue;
        // The low style bits mean different things in other window classes, so a sibling must also
        // answer WM_GETDLGCODE as a radio button before it is sent BM_SETCHECK.
        if ((static_cast<DWORD>(styleOf(siblings[i])) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
            (SendMessageW(siblings[i], WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            SendMessageW(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
    SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

// A completed click: automatic kinds change themselves first, then the parent hears BN_CLICKED.
void click(HWND hwnd, Button& b)
{
    switch (kind(hwnd)) {
    case BS_AUTOCHECKBOX: SendMessageW(hwnd, BM_SETCHECK, b.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
    case BS_AUTO3STATE: SendMessageW(hwnd, BM_SETCHECK, (b.check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON: checkInGroup(hwnd); break;
    default: break;
    }
    // Sent last, so a parent that asks for BM_GETCHECK in its BN_CLICKED handler sees the new
    // state.
    notifyCommand(hwnd, BN_CLICKED);
}

// The signed coordinate macros matter: with the mouse captured, the pointer can be left of or
// above the window and give negative values. PtInRect leaves out the right and bottom edges.
bool inside(HWND hwnd, LPARAM lParam)
{
    RECT r;
    GetClientRect(hwnd, &r);
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&r, p);
}

void paint(HWND hwnd, Button& b)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD k = kind(hwnd);
    bool disabled = !IsWindowEnabled(hwnd);
    if (k == BS_OWNERDRAW) {
        // The parent draws the whole button into this paint DC. The structure lives on the stack,
        // so it is valid only while the WM_DRAWITEM message is being handled.
        DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(idOf(hwnd)), 0, ODA_DRAWENTIRE,
                            (b.pushed ? ODS_SELECTED : 0u) | (b.focused ? ODS_FOCUS : 0u) | (disabled ? ODS_DISABLED : 0u),
                            hwnd, dc, r, 0};
        SendMessageW(GetParent(hwnd), WM_DRAWITEM, static_cast<WPARAM>(idOf(hwnd)), reinterpret_cast<LPARAM>(&item));
        EndPaint(hwnd, &ps);
        return;
    }
    HGDIOBJ oldFont = b.font.select(dc);
    std::u16string text = windowText(hwnd);
    // BS_PUSHLIKE gives a check box or radio button the push button look while its kind, and so
    // its click behaviour, stays the same.
    bool push = k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || (styleOf(hwnd) & BS_PUSHLIKE);
    HBRUSH brush = askColours(hwnd, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    SetBkMode(dc, TRANSPARENT);
    // Set after askColours so that the grey replaces whatever text colour was chosen there.
    if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (push) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        RECT edge = r;
        // The default button gets a one-pixel frame and its edge moves in by one. On an 80-pixel
        // width the edge spans 1 to 79 and the focus rectangle 4 to 76; without the frame they
        // span 0 to 80 and 3 to 77.
        if (k == BS_DEFPUSHBUTTON) {
            FrameRect(dc, &edge, GetSysColorBrush(COLOR_HIGHLIGHT));
            InflateRect(&edge, -1, -1);
        }
        // A checked push-like button stays sunken after the mouse is released.
        DrawEdge(dc, &edge, (b.pushed || b.check == BST_CHECKED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT textRect = r;
        if (b.pushed) OffsetRect(&textRect, 1, 1);
        DrawTextW(dc, text.c_str(), -1, &textRect, textDirection(hwnd, DT_CENTER | DT_VCENTER | DT_SINGLELINE));
        if (b.focused) {
            InflateRect(&edge, -3, -3);
            DrawFocusRect(dc, &edge);
        }
    } else if (k == BS_GROUPBOX) {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        // The frame's top line runs through the middle of the caption: with a 16-pixel font it
        // starts 8 pixels down.
        RECT frame{r.left, r.top + tm.tmHeight / 2, r.right, r.bottom};
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        RECT label{r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
        RECT measured = label;
        // DT_CALCRECT only measures. The width is needed to blank the frame line behind the
        // caption, with two pixels to spare on each side, before the text is drawn.
        DrawTextW(dc, text.c_str(), -1, &measured, DT_SINGLELINE | DT_CALCRECT);
        RECT back{label.left - 2, label.top, measured.right + 2, label.bottom};
        FillRect(dc, &back, brush);
        DrawTextW(dc, text.c_str(), -1, &label, DT_SINGLELINE);
    } else {
        FillRect(dc, &r, brush);
        int box = 13;
        // Centres the mark vertically: in a 21-pixel-high control it starts at 4 and ends at 17.
        int top = r.top + (r.bottom - r.top - box) / 2;
        bool leftText = (styleOf(hwnd) & BS_LEFTTEXT) != 0;
        RECT mark{leftText ? r.right - box : r.left, top, leftText ? r.right : r.left + box, top + box};
        HBRUSH face = GetSysColorBrush(b.pushed ? COLOR_3DFACE : COLOR_WINDOW);
        HBRUSH ink = GetSysColorBrush(b.check == BST_INDETERMINATE ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
        if (isRadio(k)) {
            // A round mark with a dot, so a radio group reads apart from check boxes.
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
            HGDIOBJ oldBrush = SelectObject(dc, face);
            Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
            if (b.check != BST_UNCHECKED) {
                SelectObject(dc, ink);
                Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
            }
            // The DC gets its own pen and brush back before painting ends. The stock and system
            // objects used here need no deletion.
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
        } else {
            FillRect(dc, &mark, face);
            FrameRect(dc, &mark, GetSysColorBrush(COLOR_WINDOWTEXT));
            if (b.check != BST_UNCHECKED) {
                RECT tick = mark;
                // Three pixels off each side of the 13-pixel box leaves a 7-pixel square as the
                // check mark.
                InflateRect(&tick, -3, -3);
                FillRect(dc, &tick, ink);
            }
        }
        RECT label{leftText ? r.left : mark.right + 4, r.top, leftText ? mark.left - 4 : r.right, r.bottom};
        DrawTextW(dc, text.c_str(), -1, &label, textDirection(hwnd, DT_VCENTER | DT_SINGLELINE));
        if (b.focused) DrawFocusRect(dc, &label);
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT handle(HWND hwnd, Button& b, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (b.font.handle(message, wParam, result, hwnd, lParam)) return result;
    DWORD k = kind(hwnd);
    switch (message) {
    // Dialog code uses these answers to find the default button and the radio buttons;
    // checkInGroup above relies on DLGC_RADIOBUTTON too.
    case WM_GETDLGCODE:
        if (k == BS_GROUPBOX) return DLGC_STATIC;
        if (isRadio(k)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (k == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (k == BS_PUSHBUTTON || k == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case WM_LBUTTONDBLCLK:
        // Kinds that do not report double clicks fall through and treat the second press as a new
        // one, so fast clicking on a check box toggles it each time.
        if ((styleOf(hwnd) & BS_NOTIFY) || isRadio(k) || k == BS_OWNERDRAW) {
            notifyCommand(hwnd, BN_DBLCLK);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (k == BS_GROUPBOX) return 0;
        SetCapture(hwnd);
        SetFocus(hwnd);
        b.tracking = true;
        b.pushed = true;
        redraw(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (b.tracking) {
            bool now = inside(hwnd, lParam);  // the pushed look follows the pointer
            if (now != b.pushed) {
                b.pushed = now;
                redraw(hwnd);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (!b.tracking) return 0;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window. If tracking
        // were still set, that handler would clear pushed and the click would be lost.
        b.tracking = false;
        ReleaseCapture();
        // pushed is false here when the pointer was released outside the button, and then there is
        // no click.
        if (b.pushed) {
            b.pushed = false;
            redraw(hwnd);
            click(hwnd, b);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the press is dropped without a click.
        if (b.tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            b.tracking = false;
            b.pushed = false;
            redraw(hwnd);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            b.spaceDown = true;
            b.pushed = true;
            redraw(hwnd);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_SPACE && b.spaceDown) {
            b.spaceDown = false;
            b.pushed = false;
            redraw(hwnd);
            click(hwnd, b);
        }
        return 0;
    case WM_SETFOCUS:
        b.focused = true;
        redraw(hwnd);
        if (styleOf(hwnd) & BS_NOTIFY) notifyCommand(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        b.focused = false;
        // Losing the focus cancels a press made with the space bar. A mouse press is left alone,
        // since it ends with the capture.
        if (b.spaceDown) b.spaceDown = b.pushed = false;
        redraw(hwnd);
        if (styleOf(hwnd) & BS_NOTIFY) notifyCommand(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_ENABLE: redraw(hwnd); return 0;
    case BM_GETCHECK: return isCheckKind(k) ? static_cast<LRESULT>(b.check) : 0;
    case BM_SETCHECK:
        // Only this button changes: siblings are the caller's business.
        if (isCheckKind(k)) {
            // Values above 2 count as checked, and the next line turns indeterminate into checked
            // for two-state kinds: 5 becomes 1, and 2 on a plain check box becomes 1.
            b.check = wParam > BST_INDETERMINATE ? BST_CHECKED : wParam;
            if (b.check == BST_INDETERMINATE && k != BS_3STATE && k != BS_AUTO3STATE) b.check = BST_CHECKED;
            redraw(hwnd);
        }
        return 0;
    case BM_GETSTATE:
        // The check value fills the low two bits and the flags sit above it: checked with the
        // focus is 1 | 8 = 9.
        return static_cast<LRESULT>(b.check) | (b.pushed ? BST_PUSHED : 0) | (b.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        b.pushed = wParam != 0;
        redraw(hwnd);
        return 0;
    case BM_SETSTYLE:
        // Only the low 16 bits, the button's own styles, are replaced; the general window styles
        // in the high word are kept.
        SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>((styleOf(hwnd) & ~0xFFFF) | (wParam & 0xFFFF)));
        if (LOWORD(lParam)) redraw(hwnd);
        return 0;
    case BM_CLICK:
        if (!IsWindowEnabled(hwnd)) return 0;
        // Goes straight to the click, with no pressed look, focus change or capture.
        click(hwnd, b);
        return 0;
    case BM_SETIMAGE: {
        HANDLE old = b.image;
        b.image = reinterpret_cast<HANDLE>(lParam);
        redraw(hwnd);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(b.image);
    case WM_SETTEXT: {
        // The default procedure stores the text first, because painting reads it back from the
        // window.
        LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
        redraw(hwnd);
        return r;
    }
    case WM_PAINT: paint(hwnd, b); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<Button, handle>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
