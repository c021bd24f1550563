// Window hooks: the computer-based-training hook that sees windows being activated.
#pragma once

#include "base/types.h"

using HHOOK = struct HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

inline constexpr int WH_CBT = 5;
inline constexpr int HCBT_MOVESIZE = 0;
inline constexpr int HCBT_MINMAX = 1;
inline constexpr int HCBT_CREATEWND = 3;
inline constexpr int HCBT_DESTROYWND = 4;
inline constexpr int HCBT_ACTIVATE = 5;
inline constexpr int HCBT_SETFOCUS = 9;

struct CBTACTIVATESTRUCT {
    BOOL fMouse;
    HWND hWndActive;
};

extern "C" {
// Only WH_CBT for the calling thread (threadId 0 or the caller's id); other kinds fail with
// ERROR_INVALID_PARAMETER. The hook gets HCBT_ACTIVATE (5) with the window being activated in wParam;
// a non-zero answer stops the activation.
HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
}
