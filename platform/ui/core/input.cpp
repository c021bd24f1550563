// Input state: mouse capture, the pointer position and shape, key states, mouse tracking, beeps.
#include "ui/input.h"

#include <cstdlib>
#include <map>
#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "core_private.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/window.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace {

HCURSOR g_cursor = nullptr;  // guarded by the window lock
thread_local std::map<int, bool> t_keysDown;

// The platform's defaults: SPI_GETMOUSEHOVERTIME 400 ms, and a hover rectangle of 4 x 4 pixels
// (SM_CXMOUSEHOVER) centred on where the pointer came to rest.
constexpr DWORD kDefaultHoverTime = 400;
constexpr int kHoverSlop = 2;

}  // namespace

namespace ps::ui::detail {

// The input path records which keys and buttons the thread last saw go down and up.
void noteKey(int key, bool down) { t_keysDown[key] = down; }

// The input path moved the pointer to `screen` over `target` (the window that gets the mouse
// message). A tracked window the pointer left gets WM_MOUSELEAVE and its tracking ends; on the
// tracked window, moving out of the hover rectangle starts the hover time again.
void pointerMoved(HWND target, POINT screen)
{
    HWND left = nullptr;
    {
        Lock lock(uiLock());
        Window* w = find(target);
        if (!w) return;
        ThreadQueue& queue = *w->queue;
        MouseTracking& t = queue.tracking;
        if (!t.hwnd) return;
        if (t.hwnd != target) {
            if (t.flags & TME_LEAVE) left = t.hwnd;
            t = MouseTracking{};
            stopHoverTimer(queue);
        } else if ((t.flags & TME_HOVER) && (std::abs(screen.x - t.hoverOrigin.x) > kHoverSlop || std::abs(screen.y - t.hoverOrigin.y) > kHoverSlop)) {
            t.hoverOrigin = screen;
            startHoverTimer(queue, t.hwnd, t.hoverTime);
        }
    }
    if (left) PostMessageW(left, WM_MOUSELEAVE, 0, 0);
}

}  // namespace ps::ui::detail

extern "C" HWND SetCapture(HWND hwnd)
{
    HWND old;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return ps::fail<HWND>(nullptr, ERROR_INVALID_WINDOW_HANDLE);
        auto& queue = *w->queue;
        old = queue.capture;
        queue.capture = hwnd;
    }
    if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

extern "C" BOOL ReleaseCapture()
{
    HWND old;
    {
        Lock lock(uiLock());
        auto& queue = currentQueue();
        old = queue.capture;
        queue.capture = nullptr;
    }
    if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

extern "C" HWND GetCapture()
{
    Lock lock(uiLock());
    return currentQueue().capture;
}

extern "C" BOOL GetCursorPos(LPPOINT point)
{
    if (!point) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    Lock lock(uiLock());
    *point = state().cursor;
    return TRUE;
}

extern "C" BOOL SetCursorPos(int x, int y)
{
    Lock lock(uiLock());
    state().cursor = POINT{x, y};
    return TRUE;
}

extern "C" HCURSOR SetCursor(HCURSOR cursor)
{
    Lock lock(uiLock());
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    return old;
}

extern "C" HCURSOR GetCursor()
{
    Lock lock(uiLock());
    return g_cursor;
}

extern "C" SHORT GetKeyState(int key)
{
    auto it = t_keysDown.find(key);
    return it != t_keysDown.end() && it->second ? static_cast<SHORT>(0x8000) : 0;
}

extern "C" SHORT GetAsyncKeyState(int key) { return GetKeyState(key); }

extern "C" void MessageBeep(UINT type)
{
    char line[48];
    std::snprintf(line, sizeof line, "MessageBeep(0x%X)\n", type);
    ps::debug::write(line);
}

extern "C" BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    bool leaveNow = false;
    {
        Lock lock(uiLock());
        if (track->dwFlags & TME_QUERY) {
            const MouseTracking& t = currentQueue().tracking;
            track->dwFlags = t.flags;
            track->hwndTrack = t.hwnd;
            track->dwHoverTime = t.hoverTime;
            return TRUE;
        }
        Window* w = find(track->hwndTrack);
        if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        ThreadQueue& queue = *w->queue;
        MouseTracking& t = queue.tracking;
        DWORD wanted = track->dwFlags & (TME_HOVER | TME_LEAVE);
        if (track->dwFlags & TME_CANCEL) {
            if (t.hwnd == track->hwndTrack) {
                t.flags &= ~wanted;
                if (wanted & TME_HOVER) stopHoverTimer(queue);
                if (!t.flags) t = MouseTracking{};
            }
            return TRUE;
        }
        // Tracking a window the pointer is not over ends at once, with WM_MOUSELEAVE if asked.
        POINT cursor = state().cursor;
        lock.unlock();
        HWND under = WindowFromPoint(cursor);
        lock.lock();
        w = find(track->hwndTrack);
        if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        if (under != track->hwndTrack) {
            leaveNow = (wanted & TME_LEAVE) != 0;
        } else {
            if (t.hwnd != track->hwndTrack) t = MouseTracking{track->hwndTrack, 0, 0, cursor};
            t.flags |= wanted;
            if (wanted & TME_HOVER) {
                t.hoverTime = track->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverTime : track->dwHoverTime;
                t.hoverOrigin = cursor;
                startHoverTimer(queue, t.hwnd, t.hoverTime);
            }
        }
    }
    if (leaveNow) PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}
