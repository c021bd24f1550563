// What the window core's files share with each other and with the window libraries built on it (the
// common controls, rich edit, the common dialogs and the test driver), beyond the concept headers
// (window_state.h, control_base.h, system_classes.h, dialog_internal.h, window_link.h).
#pragma once

#include <optional>

#include "window_state.h"

namespace ps::ui::detail {

// ---- Messages and the idle turn

// Posts without taking the lock: the caller holds it. False when the window is gone.
bool postLocked(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// For modal loops that wait themselves: the thread's idle work (the test driver's steps).
void runThreadIdleHooks();

// The core calls this at the start of every CreateWindowExW, on the creating thread and before it takes
// the lock. The test driver installs one when it is loaded, so that a script takes part on each thread
// that makes windows; without it nothing runs. One hook per process.
using WindowThreadHook = void (*)();
void setWindowThreadHook(WindowThreadHook hook);

// ---- Timers (call with the lock held)

// A WM_TIMER for the timer that fell due first, taken off the queue when `remove`.
std::optional<MSG> takeTimerMessage(ThreadQueue& queue, HWND filter, UINT min, UINT max, bool remove);
// Clock time when the first matching timer falls due; nullopt when none runs.
std::optional<ULONGLONG> nextTimerDue(const ThreadQueue& queue, HWND filter, UINT min, UINT max);
void killWindowTimers(ThreadQueue& queue, HWND hwnd);
// (Re)starts and stops the one-shot hover timer of a tracked window.
void startHoverTimer(ThreadQueue& queue, HWND hwnd, DWORD ms);
void stopHoverTimer(ThreadQueue& queue);

// ---- Painting and geometry

// A WM_PAINT for the first window of the queue with something to paint.
std::optional<MSG> takePaintMessage(ThreadQueue& queue, HWND filter, UINT min, UINT max);
void invalidateWindow(HWND hwnd, bool erase);
// DefWindowProcW's erase: the class brush over the client area.
LRESULT eraseBackground(HWND hwnd, HDC dc);
// WM_SIZE and WM_MOVE with the window's present client size and position.
void sendSizeAndMove(HWND hwnd);
// The loop that a press on the caption (or SC_MOVE) runs until the button is released.
void moveWithPointer(HWND hwnd);

// ---- Input

// The input path records which keys and buttons the thread last saw go down and up.
void noteKey(int key, bool down);
// The input path moved the pointer to `screen` over `target` (the window that gets the mouse message).
void pointerMoved(HWND target, POINT screen);
// A window on its way out gives up the capture and the focus, and activation passes to its owner.
void forgetWindowInput(HWND hwnd);
// The registered message through which a list box or combo box learns that a user, not the program,
// chose an item, so that only the user's choice notifies the parent.
UINT userSelectMessage();

// ---- Hooks and dialogs

// The thread's computer-based-training hooks: whether there are any, and their run before `hwnd` is
// activated (true when a hook forbids the activation).
bool threadHasActivationHook();
bool runActivationHook(HWND hwnd);
// Whether `hwnd` is a dialog of the dialog manager, and the id of the template it was built from.
bool isDialog(HWND hwnd);
int dialogTemplate(HWND hwnd);

// ---- The standard controls' window procedures (the rows of system_class_table.cpp)

LRESULT buttonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT editProc(HWND, UINT, WPARAM, LPARAM);
LRESULT listBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT comboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT comboListProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace ps::ui::detail
