// The controls that hold a position in a range: "msctls_trackbar32" (a thumb dragged or keyed along a
// channel, WM_HSCROLL/WM_VSCROLL to the parent) and "msctls_updown32" (arrows that step a position,
// asking first with UDN_DELTAPOS).
#include <algorithm>
#include <string>

#include "base/text.h"
#include "comctl_private.h"
#include "core/control_base.h"
#include "ui/common_controls.h"
#include "ui/dialog.h"
#include "ui/input.h"

namespace ps::ui::detail {

namespace {

// ---- Trackbar

constexpr int kChannelMargin = 8;

// State of one trackbar window. Each path that sets position passes the value through
// clampPosition, and a change of min or max clamps the position again, so painting and hit testing
// can take it to be in range. With a reversed range the position rests at min.
struct Trackbar {
    int min = 0;
    int max = 100;
    int position = 0;
    // Distance moved by Page Up, Page Down and a click on the channel beside the thumb; line is
    // the arrow keys' distance.
    int page = 20;
    int line = 1;
    int ticFrequency = 1;
    // True from a press on the thumb until the button is released. Mouse moves change the position
    // only while it is set.
    bool dragging = false;
};

bool vertical(HWND hwnd) { return (styleOf(hwnd) & TBS_VERT) != 0; }

// std::clamp needs its low bound to be no greater than its high one, so the upper bound is raised
// to min when max lies below it. With min 50 and max 10, any value gives 50.
int clampPosition(const Trackbar& t, int value) { return std::clamp(value, t.min, std::max(t.min, t.max)); }

// Pixels the thumb can travel along the control's axis. The floor of 1 matters because positionAt
// divides by this: a window 216 wide gives 200, one 10 wide gives 1 instead of -6.
int channelLength(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return std::max(1, static_cast<int>(vertical(hwnd) ? r.bottom : r.right) - 2 * kChannelMargin);
}

// Inverse of thumbAt, rounding to the nearest position by adding half the channel before dividing.
// With a 200 pixel channel and range 0 to 100, x = 59 is 51 along, and (5100 + 100) / 200 gives
// 26. Points beyond either end are clamped to the limits.
int positionAt(HWND hwnd, const Trackbar& t, POINT p)
{
    int along = (vertical(hwnd) ? p.y : p.x) - kChannelMargin;
    int span = std::max(1, t.max - t.min);
    return clampPosition(t, t.min + static_cast<int>((static_cast<long long>(along) * span + channelLength(hwnd) / 2) / channelLength(hwnd)));
}

// Pixel coordinate of the thumb's centre, measured from the window's edge. In a 200 pixel channel
// with range 0 to 100, position 26 gives 8 + 52 = 60.
int thumbAt(HWND hwnd, const Trackbar& t)
{
    // A range with a single value would make the divisor 0, so the span is at least 1.
    int span = std::max(1, t.max - t.min);
    return kChannelMargin + static_cast<int>(static_cast<long long>(t.position - t.min) * channelLength(hwnd) / span);
}

// Callers store the new position first, since the parent handles this message before SendMessageW
// returns and may ask for TBM_GETPOS. The word in the message holds 16 bits: position 70000
// arrives as 4464, so a parent with a large range has to ask.
void scroll(HWND hwnd, WORD code, int position)
{
    SendMessageW(GetParent(hwnd), vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(code, static_cast<WORD>(code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? position : 0)),
                 reinterpret_cast<LPARAM>(hwnd));
}

// Shared by the keys and channel clicks. The parent is told even when clamping left the position
// where it was, and TB_ENDTRACK closes each move because there is no later button release to do
// so.
void moveBy(HWND hwnd, Trackbar& t, int delta, WORD code)
{
    t.position = clampPosition(t, t.position + delta);
    InvalidateRect(hwnd, nullptr, TRUE);
    scroll(hwnd, code, t.position);
    scroll(hwnd, TB_ENDTRACK, t.position);
}

void paintTrackbar(HWND hwnd, Trackbar& t)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    // Fills the whole client area, which is needed because WM_ERASEBKGND is answered without
    // erasing.
    FillRect(dc, &r, askColours(hwnd, dc, WM_CTLCOLORSTATIC));
    bool v = vertical(hwnd);
    int middle = v ? r.right / 2 : r.bottom / 2;
    RECT channel = v ? RECT{middle - 2, kChannelMargin, middle + 2, r.bottom - kChannelMargin}
                     : RECT{kChannelMargin, middle - 2, r.right - kChannelMargin, middle + 2};
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    // The thumb is drawn after the channel so that it covers the groove.
    int at = thumbAt(hwnd, t);
    RECT thumb = v ? RECT{middle - 8, at - 4, middle + 8, at + 4} : RECT{at - 4, middle - 9, at + 4, middle + 9};
    FillRect(dc, &thumb, GetSysColorBrush(t.dragging ? COLOR_HIGHLIGHT : COLOR_3DFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    EndPaint(hwnd, &ps);
}

LRESULT handleTrackbar(HWND hwnd, Trackbar& t, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TBM_GETPOS: return t.position;
    case TBM_GETRANGEMIN: return t.min;
    case TBM_GETRANGEMAX: return t.max;
    case TBM_SETPOS:
        t.position = clampPosition(t, static_cast<int>(lParam));
        // wParam is the caller's redraw flag; without it the new position appears at the next
        // repaint.
        if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETRANGE:
        // Low word the minimum, high word the maximum.
        t.min = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        // The SHORT cast keeps the sign of each half: a word of 0xFFF6 is read as -10, not 65526.
        t.max = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        t.position = clampPosition(t, t.position);
        if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // These two messages carry a full int in lParam, so they can set limits that do not fit the
    // 16-bit halves of TBM_SETRANGE.
    case TBM_SETRANGEMIN: t.min = static_cast<int>(lParam); t.position = clampPosition(t, t.position); return 0;
    case TBM_SETRANGEMAX: t.max = static_cast<int>(lParam); t.position = clampPosition(t, t.position); return 0;
    case TBM_SETPAGESIZE: {
        int old = t.page;
        t.page = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETPAGESIZE: return t.page;
    case TBM_SETLINESIZE: {
        int old = t.line;
        t.line = static_cast<int>(lParam);
        return old;
    }
    case TBM_SETTICFREQ: t.ticFrequency = std::max(1, static_cast<int>(wParam)); return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int at = thumbAt(hwnd, t);
        int along = vertical(hwnd) ? p.y : p.x;
        // The thumb is drawn 4 pixels to each side of its centre and can be grabbed within 5. The
        // distance across the channel is not tested.
        if (std::abs(along - at) <= 5) {
            t.dragging = true;
            // Capture keeps the moves and the button release coming here after the pointer leaves
            // the window, so the drag can end.
            SetCapture(hwnd);
        } else {
            // A press beside the thumb moves one page towards the pointer, not to the pointer
            // itself.
            moveBy(hwnd, t, along < at ? -t.page : t.page, along < at ? TB_PAGEUP : TB_PAGEDOWN);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (t.dragging) {
            int next = positionAt(hwnd, t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            // Several pixels can map to one position, so the parent hears TB_THUMBTRACK only when
            // the value changes.
            if (next != t.position) {
                t.position = next;
                InvalidateRect(hwnd, nullptr, TRUE);
                scroll(hwnd, TB_THUMBTRACK, t.position);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (t.dragging) {
            // Cleared before the repaint, so the thumb goes back to its normal colour.
            t.dragging = false;
            ReleaseCapture();
            InvalidateRect(hwnd, nullptr, TRUE);
            scroll(hwnd, TB_THUMBPOSITION, t.position);
            scroll(hwnd, TB_ENDTRACK, t.position);
        }
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT:
        case VK_UP: moveBy(hwnd, t, -t.line, TB_LINEUP); return 0;
        case VK_RIGHT:
        case VK_DOWN: moveBy(hwnd, t, t.line, TB_LINEDOWN); return 0;
        case VK_PRIOR: moveBy(hwnd, t, -t.page, TB_PAGEUP); return 0;
        case VK_NEXT: moveBy(hwnd, t, t.page, TB_PAGEDOWN); return 0;
        // The delta is the exact distance to the limit: from 40 with min 0 it is -40. Home and End
        // thus share moveBy's repaint and notifications.
        case VK_HOME: moveBy(hwnd, t, t.min - t.position, TB_TOP); return 0;
        case VK_END: moveBy(hwnd, t, t.max - t.position, TB_BOTTOM); return 0;
        default: return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    // Without this a dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT: paintTrackbar(hwnd, t); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// ---- Up-down

struct UpDown {
    // The platform's default range runs from 100 down to 0: "up" moves towards the upper limit, 0.
    int lower = 100;
    int upper = 0;
    int position = 0;
    // Window that shows the number, not owned by this control. It is null until WM_CREATE or
    // UDM_SETBUDDY sets it.
    HWND buddy = nullptr;
};

// One step from a click or key: ask the parent, limit or wrap the result, store it, update the
// buddy, then send the scroll messages. The parent therefore sees the new position and buddy text
// when WM_HSCROLL or WM_VSCROLL arrives.
void step(HWND hwnd, UpDown& u, bool up)
{
    // Up heads for the upper limit, whichever way the range runs. With the default 100 down to 0,
    // up gives -1; with lower 0 and upper 10 it gives 1.
    int delta = (u.upper >= u.lower) == up ? 1 : -1;
    NMUPDOWN n{{}, u.position, delta};
    if (notifyParent(hwnd, UDN_DELTAPOS, n)) return;  // a non-zero answer cancels the step
    int low = std::min(u.lower, u.upper), high = std::max(u.lower, u.upper);
    // Uses n.iDelta and not delta, because that field is where a UDN_DELTAPOS handler may put a
    // different step.
    int next = u.position + n.iDelta;
    // Wrapping lands on the opposite limit and drops the excess: in 0 to 10, a step of 5 from 9
    // gives 0, not 3. Without UDS_WRAP the result is 10.
    if (next < low || next > high) {
        if (!(styleOf(hwnd) & UDS_WRAP)) next = std::clamp(next, low, high);
        else next = next < low ? high : low;
    }
    u.position = next;
    if (u.buddy && (styleOf(hwnd) & UDS_SETBUDDYINT)) {
        std::u16string text = ps::to_utf16(std::to_string(u.position));
        SetWindowTextW(u.buddy, text.c_str());
    }
    bool horizontal = (styleOf(hwnd) & UDS_HORZ) != 0;
    SendMessageW(GetParent(hwnd), horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(4 /* SB_THUMBPOSITION */, static_cast<WORD>(u.position)),
                 reinterpret_cast<LPARAM>(hwnd));
    SendMessageW(GetParent(hwnd), horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(8 /* SB_ENDSCROLL */, static_cast<WORD>(u.position)),
                 reinterpret_cast<LPARAM>(hwnd));
}

void paintUpDown(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    RECT top{r.left, r.top, r.right, r.bottom / 2}, bottom{r.left, r.bottom / 2, r.right, r.bottom};
    for (RECT* half : {&top, &bottom}) {
        FillRect(dc, half, GetSysColorBrush(COLOR_3DFACE));
        DrawEdge(dc, half, EDGE_RAISED, BF_RECT);
        // The arrow: three rows narrowing towards the half's outer edge.
        const bool up = half == &top;
        const int cx = (half->left + half->right) / 2, cy = (half->top + half->bottom) / 2;
        for (int i = 0; i < 3; ++i) {
            // For the up arrow the rows are 5, 3 and 1 pixels wide at cy + 1, cy and cy - 1; the
            // down arrow mirrors them.
            const int y = up ? cy + 1 - i : cy - 1 + i;
            RECT line{cx - 2 + i, y, cx + 3 - i, y + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
        }
    }
    EndPaint(hwnd, &ps);
}

LRESULT handleUpDown(HWND hwnd, UpDown& u, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UDM_SETRANGE:
        // Low word the upper limit, high word the lower.
        u.upper = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        u.lower = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        return 0;
    // The arguments come as lower then upper, the reverse of the word order in UDM_SETRANGE. The
    // stored position is left alone until the next step or UDM_SETPOS.
    case UDM_SETRANGE32:
        u.lower = static_cast<int>(wParam);
        u.upper = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(u.upper), static_cast<WORD>(u.lower));
    case UDM_GETRANGE32:
        if (wParam) *reinterpret_cast<int*>(wParam) = u.lower;
        if (lParam) *reinterpret_cast<int*>(lParam) = u.upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = u.position;
        // UDM_SETPOS carries a signed 16-bit value, so a low word of 0xFFFF means -1; UDM_SETPOS32
        // uses the full int.
        int value = message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))) : static_cast<int>(lParam);
        // Lower may exceed upper, as it does by default, so the limits are sorted before
        // std::clamp.
        u.position = std::clamp(value, std::min(u.lower, u.upper), std::max(u.lower, u.upper));
        return old;
    }
    case UDM_GETPOS: return MAKELONG(static_cast<WORD>(u.position), 0);
    case UDM_GETPOS32:
        // The optional BOOL is an error flag, so FALSE reports success.
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
        return u.position;
    case UDM_SETBUDDY: {
        HWND old = u.buddy;
        u.buddy = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u.buddy);
    case UDM_SETACCEL: return TRUE;
    // The lookup happens once, at creation, so the buddy must already exist and come just before
    // this window in z-order.
    case WM_CREATE:
        // UDS_AUTOBUDDY takes the previous control in the dialog as the buddy.
        if (styleOf(hwnd) & UDS_AUTOBUDDY) u.buddy = GetWindow(hwnd, GW_HWNDPREV);
        return 0;
    case WM_LBUTTONDOWN: {
        RECT r;
        GetClientRect(hwnd, &r);
        // Up is the right half of a horizontal control and the top half of a vertical one. At a
        // height of 20, y = 9 steps up and y = 10 steps down.
        bool up = (styleOf(hwnd) & UDS_HORZ) ? GET_X_LPARAM(lParam) >= r.right / 2 : GET_Y_LPARAM(lParam) < r.bottom / 2;
        step(hwnd, u, up);
        return 0;
    }
    case WM_KEYDOWN:
        if ((styleOf(hwnd) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
            step(hwnd, u, wParam == VK_UP);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_PAINT: paintUpDown(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT trackbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<Trackbar, handleTrackbar>(hwnd, message, wParam, lParam);
}

LRESULT upDownProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<UpDown, handleUpDown>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
