// "msctls_progress32": a bar filled to its position within its range; PBM_STEPIT wraps past the end.
#include <algorithm>

#include "comctl_private.h"
#include "core/control_base.h"
#include "ui/common_controls.h"

namespace ps::ui::detail {

namespace {

// Keeps a range, position, step and two colours in one record and draws the control from it.
// progressProc passes messages through controlProc to handle, which changes the record and
// invalidates the window, so drawing happens later in paint. The position is clamped whenever it
// or the range changes, and paint relies on that to keep the fill inside the frame.
struct Progress {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
    COLORREF bar = CLR_INVALID;
    COLORREF background = CLR_INVALID;
};

// Orders the bounds first because std::clamp needs low <= high and PBM_SETRANGE32 can store them
// reversed: with low 100 and high 0, a value of 150 becomes 100.
int clampTo(const Progress& p, int value) { return std::clamp(value, std::min(p.low, p.high), std::max(p.low, p.high)); }

LRESULT setPosition(HWND hwnd, Progress& p, int value)
{
    int old = p.position;
    p.position = clampTo(p, value);
    if (p.position != old) InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

void paint(HWND hwnd, Progress& p)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH back = p.background == CLR_INVALID ? GetSysColorBrush(COLOR_3DFACE) : CreateSolidBrush(p.background);
    FillRect(dc, &r, back);
    // Only the brush made by CreateSolidBrush is deleted; the system colour brush belongs to the
    // system.
    if (p.background != CLR_INVALID) DeleteObject(back);
    int span = p.high - p.low;
    // An empty range would divide by zero below, and a reversed one has a negative span; both get
    // background and frame but no fill.
    if (span > 0) {
        RECT fill = r;
        InflateRect(&fill, -1, -1);
        // Multiplying before dividing keeps the fraction in integer arithmetic: range 0 to 200,
        // position 50 and an inner width of 98 fill 98 * 50 / 200 = 24 pixels. A vertical bar
        // moves its top edge, so it grows upwards.
        if (styleOf(hwnd) & PBS_VERTICAL)
            fill.top = fill.bottom - (fill.bottom - fill.top) * (p.position - p.low) / span;
        else
            fill.right = fill.left + (fill.right - fill.left) * (p.position - p.low) / span;
        HBRUSH bar = CreateSolidBrush(p.bar == CLR_INVALID ? RGB(6, 176, 37) : p.bar);
        FillRect(dc, &fill, bar);
        DeleteObject(bar);
    }
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    EndPaint(hwnd, &ps);
}

LRESULT handle(HWND hwnd, Progress& p, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PBM_SETRANGE: {
        LRESULT old = MAKELONG(static_cast<WORD>(p.low), static_cast<WORD>(p.high));
        p.low = LOWORD(static_cast<DWORD_PTR>(lParam));
        p.high = HIWORD(static_cast<DWORD_PTR>(lParam));
        p.position = clampTo(p, p.position);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_SETRANGE32: {
        LRESULT old = MAKELONG(static_cast<WORD>(p.low), static_cast<WORD>(p.high));
        p.low = static_cast<int>(wParam);
        p.high = static_cast<int>(lParam);
        p.position = clampTo(p, p.position);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_GETRANGE: {
        if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) *range = PBRANGE{p.low, p.high};
        return wParam ? p.low : p.high;
    }
    case PBM_SETPOS: return setPosition(hwnd, p, static_cast<int>(wParam));
    case PBM_GETPOS: return p.position;
    case PBM_DELTAPOS: return setPosition(hwnd, p, p.position + static_cast<int>(wParam));
    case PBM_SETSTEP: {
        int old = p.step;
        p.step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Past the end the bar starts again from the other end.
        int old = p.position;
        // With range 0 to 100 and step 10, position 95 gives 105 and wraps to 5; step -10 from 3
        // gives -7 and wraps to 93. A step longer than the range can still land outside after one
        // wrap, so the result is clamped.
        int next = p.position + p.step;
        if (next > p.high) next = p.low + (next - p.high);
        if (next < p.low) next = p.high - (p.low - next);
        p.position = clampTo(p, next);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_SETBARCOLOR: {
        COLORREF old = p.bar;
        p.bar = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_SETBKCOLOR: {
        COLORREF old = p.background;
        p.background = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case WM_PAINT: paint(hwnd, p); return 0;
    // Claims the erase as done, since paint fills the whole client area itself; erasing first
    // would flicker.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT progressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<Progress, handle>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
