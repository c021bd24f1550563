// Input state: mouse capture, the pointer position and shape, key states, mouse tracking, beeps.
#include "ui/input.h"

#include <map>
#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "ui/message_queue.h"
#include "ui/window.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace {

HCURSOR g_cursor = nullptr;  // guarded by the window lock
// Each thread has its own record: noteKey writes it and GetKeyState reads it, so a key the calling
// thread has not seen go down counts as up.
thread_local std::map<int, bool> t_keysDown;

}  // namespace

namespace ps::ui::detail {

// The input path records which keys and buttons the thread last saw go down and up.
void noteKey(int key, bool down) { t_keysDown[key] = down; }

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
    // Sent after the inner block has released the UI lock, because the old window's handler is
    // arbitrary code that may call back into functions taking that lock. Capturing the same window
    // again sends nothing.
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
    // A zero lParam tells the old window that no other window gains the capture.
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
    // Read and replaced under one lock, so no other call can slip in between.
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
    // The down state is the sign bit: 0x8000 as a SHORT is -32768, so callers may test for a
    // negative value.
    return it != t_keysDown.end() && it->second ? static_cast<SHORT>(0x8000) : 0;
}

extern "C" SHORT GetAsyncKeyState(int key) { return GetKeyState(key); }

extern "C" void MessageBeep(UINT type)
{
    char line[48];
    // The longest line has eight hex digits and is 24 characters, which fits the buffer.
    std::snprintf(line, sizeof line, "MessageBeep(0x%X)\n", type);
    ps::debug::write(line);
}
