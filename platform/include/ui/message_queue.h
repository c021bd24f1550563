// Per-thread message queues: sending, posting, retrieving and dispatching messages, and window timers.
#pragma once

#include "base/types.h"
#include "ui/messages.h"

using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
using SENDASYNCPROC = void (*)(HWND hwnd, UINT message, ULONG_PTR data, LRESULT result);

// ---- PeekMessageW
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// ---- SendMessageTimeoutW
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
inline constexpr UINT SMTO_NOTIMEOUTIFNOTHUNG = 0x0008;
inline constexpr UINT SMTO_ERRORONEXIT = 0x0020;

// ---- MsgWaitForMultipleObjects(Ex)
inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_SENDMESSAGE = 0x0040;
inline constexpr DWORD QS_HOTKEY = 0x0080;
inline constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
inline constexpr DWORD QS_RAWINPUT = 0x0400;
inline constexpr DWORD QS_TOUCH = 0x0800;
inline constexpr DWORD QS_POINTER = 0x1000;
inline constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
// Raw, touch and pointer input never arrive here, but the mask keeps the platform's value.
inline constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY | QS_RAWINPUT | QS_TOUCH | QS_POINTER;
inline constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
inline constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;
inline constexpr DWORD MWMO_WAITALL = 0x0001;
inline constexpr DWORD MWMO_ALERTABLE = 0x0002;
inline constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;

// The smallest timer period; shorter ones are raised to it.
inline constexpr UINT USER_TIMER_MINIMUM = 10;

extern "C" {
// Runs the window procedure on the window's thread: directly on the calling thread, else queued to the
// owner, which runs it when it next waits in a message call or its own send (the caller meanwhile runs
// the sends addressed to itself). A window of another process gets WM_COPYDATA copied and other
// messages by value (WM_NULL, WM_CLOSE, WM_SYSCOMMAND, WM_COMMAND, WM_USER and up); anything else is
// refused with ERROR_INVALID_PARAMETER. 0 with ERROR_INVALID_WINDOW_HANDLE for no window, and 0 at
// once when the receiving thread or process ends before answering.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// 0 with ERROR_TIMEOUT when no answer came within `timeoutMs` of clock time.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result);
// Returns at once: same-thread windows run it now, others get it queued as a sent message.
BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// ERROR_INVALID_THREAD_ID (1444) when the thread has no queue.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Retrieval order: sent messages (run inside the call), posted messages and input in order, the quit
// flag, WM_PAINT, WM_TIMER. A filter of 0, 0 takes every message; a window filter takes the window
// and its children. GetMessageW: 0 for WM_QUIT, -1 on error.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
LONG GetMessageTime();
DWORD GetMessagePos();
BOOL InSendMessage();
BOOL ReplyMessage(LRESULT result);
DWORD GetQueueStatus(UINT flags);

// Waits for the handles or for input of the kinds in `wakeMask`: WAIT_OBJECT_0 + count means input.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags);

// Timers on the platform clock: due at whole periods from SetTimer, one pending WM_TIMER at most per
// timer (missed periods coalesce). With a null window the id is chosen and returned; with a window,
// setting an existing id restarts it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Registered messages are numbered from 0xC000, one number per name (without regard to case).
UINT RegisterWindowMessageW(LPCWSTR name);
// Recorded no-ops: every receiver checks its peer's credentials instead of integrity levels.
inline constexpr DWORD MSGFLT_ADD = 1;
inline constexpr DWORD MSGFLT_REMOVE = 2;
BOOL ChangeWindowMessageFilter(UINT message, DWORD action);
BOOL ChangeWindowMessageFilterEx(HWND hwnd, UINT message, DWORD action, void* status);
}
