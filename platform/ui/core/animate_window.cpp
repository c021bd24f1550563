// AnimateWindow: the call takes the animation's time on the process clock, as the platform's call
// blocks while it plays, and leaves the window shown or hidden; nothing is drawn in between.
#include <cstdio>

#include "base/debug.h"
#include "base/errors.h"
#include "clock/time.h"
#include "ui/geometry.h"
#include "ui/window.h"

extern "C" BOOL AnimateWindow(HWND hwnd, DWORD milliseconds, DWORD flags)
{
    if (!IsWindow(hwnd)) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // Nothing is drawn, so the call leaves a trace a test can read.
    char line[80];
    std::snprintf(line, sizeof line, "AnimateWindow(%p, %u, 0x%X)\n", static_cast<void*>(hwnd), milliseconds, flags);
    ps::debug::write(line);
    // A blend is a fade of the whole window: it takes no direction and no centre.
    if ((flags & AW_BLEND) && (flags & (AW_CENTER | AW_SLIDE | AW_HOR_POSITIVE | AW_HOR_NEGATIVE | AW_VER_POSITIVE | AW_VER_NEGATIVE)))
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    bool hide = (flags & AW_HIDE) != 0;
    if (hide != (IsWindowVisible(hwnd) != FALSE)) return FALSE;  // nothing to animate
    Sleep(milliseconds);
    if (!IsWindow(hwnd)) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    ShowWindow(hwnd, hide ? SW_HIDE : (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    return TRUE;
}
