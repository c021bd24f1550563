// Moving a window with the pointer: the loop that a press on the caption (or SC_MOVE) runs until release.
#include "base/errors.h"
#include "core_private.h"
#include "ui/geometry.h"
#include "ui/input.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace ps::ui::detail {

void moveWithPointer(HWND hwnd)
{
    POINT start;
    GetCursorPos(&start);
    RECT rect;
    GetWindowRect(hwnd, &rect);
    HWND parent = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    SetCapture(hwnd);
    SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    MSG msg;
    bool quit = false;
    for (;;) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
            SetWindowPos(hwnd, nullptr, rect.left + msg.pt.x - start.x, rect.top + msg.pt.y - start.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            continue;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) break;
        if (msg.message == WM_KEYDOWN && msg.wParam == static_cast<WPARAM>(VK_ESCAPE)) {
            SetWindowPos(hwnd, nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    ReleaseCapture();
    SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
    // A quit met in this loop belongs to the loop outside it.
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
}

}  // namespace ps::ui::detail
