// The window system's state inside one process: classes, windows, and each thread's message queue.
//
// Everything here is guarded by the clock's state lock (ps::clock::stateLock()): a thread waiting for
// messages blocks on the process clock, so the virtual clock sees it, and one lock keeps queues and
// windows consistent with each other. Window procedures are always called with the lock released.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/records.h"
#include "base/types.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace ps::ui::detail {

using Lock = std::unique_lock<std::mutex>;
std::mutex& uiLock();  // the clock's state lock

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::u16string menuName;
    bool system = false;  // predefined: never unregistered, found from any module
    std::vector<BYTE> extra;
    int windows = 0;  // live windows of the class
};

struct ThreadQueue;

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string text;
    HWND parent = nullptr;   // children only
    HWND owner = nullptr;    // top-level windows only
    std::vector<HWND> children;  // in z-order, top first
    LONG_PTR id = 0;         // GWLP_ID (children); the menu handle of a top-level window
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    RECT rect{};             // window rectangle: in the parent's client coordinates, screen ones for top level
    RECT normalRect{};       // the restored rectangle while minimized or maximized
    std::vector<BYTE> extra;
    DWORD tid = 0;
    std::shared_ptr<ThreadQueue> queue;
    bool destroying = false;
    bool nccreated = false;
    ULONGLONG created = 0;   // host nanoseconds, so FindWindowW can put the newest first across processes
    HWND lastActivePopup = nullptr;
    // Painting: the part of the client area that needs painting, and whether it needs erasing first.
    bool needsPaint = false;
    bool needsErase = false;
    RECT update{};
    std::map<int, LONG_PTR> properties;  // SetPropW is keyed by atom; kept for the class layer
};

// A message sent to a window of another thread (or another process): it waits in the receiver's
// queue until the receiver is in a message call, runs there, and the answer comes back here.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    bool failed = false;  // the receiver ended before answering
    bool notify = false;  // SendNotifyMessageW: nobody waits
    // Work that must run on the window's thread in place of the window procedure (a request from
    // another process to show or raise a window).
    std::function<LRESULT()> action;
    // A WM_COPYDATA that came from another process: its copy of the bytes lives here.
    COPYDATASTRUCT copy{};
    std::vector<BYTE> copyBytes;
    // Set by a waiter that does not block on the process clock (the window link's connection threads).
    std::condition_variable* external = nullptr;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    ULONGLONG start = 0;    // tick count at SetTimer
    ULONGLONG nextDue = 0;  // start + k * period
    TIMERPROC proc = nullptr;
    // The message the timer makes: WM_TIMER, or WM_MOUSEHOVER for the one-shot hover timer of
    // TrackMouseEvent, which the queue hands out as the window's WM_MOUSEHOVER.
    UINT message = WM_TIMER;
};

// What TrackMouseEvent asked for the window under the pointer (one window per thread).
struct MouseTracking {
    HWND hwnd = nullptr;
    DWORD flags = 0;      // TME_HOVER | TME_LEAVE still to come
    DWORD hoverTime = 0;  // in ms
    POINT hoverOrigin{};  // screen point where the pointer came to rest
};

struct ThreadQueue {
    DWORD tid = 0;
    bool alive = true;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    std::vector<std::shared_ptr<SentMessage>> running;  // sends being handled now (innermost last)
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimerId = 1;
    MSG last{};                      // for GetMessageTime / GetMessagePos
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    MouseTracking tracking;
    // Called each time a message call of this thread finds nothing to do (the test driver's steps).
    std::vector<std::function<void()>> idleHooks;
    int modalDepth = 0;
};

struct State {
    std::map<std::u16string, std::shared_ptr<WindowClass>> classes;  // by upper-case name
    ATOM nextAtom = 0xC000;
    std::map<HWND, std::shared_ptr<Window>> windows;
    std::vector<HWND> topLevel;  // z-order, top first
    std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    uint32_t nextSerial = 0;
    HWND foreground = nullptr;
    POINT cursor{};
    std::map<std::u16string, UINT> registeredMessages;
};

// Call with the lock held.
State& state();
Window* find(HWND hwnd);
std::shared_ptr<Window> findShared(HWND hwnd);
// The calling thread's queue, made on first use.
ThreadQueue& currentQueue();
std::shared_ptr<ThreadQueue> currentQueueShared();
ThreadQueue* queueOf(DWORD tid);

// Whether a handle names a window of another process (the pid in its high half is not ours).
bool isForeign(HWND hwnd);
DWORD processOf(HWND hwnd);
HWND makeHandle();

// Whether `hwnd` is `ancestor` or lies below it.
bool isSelfOrDescendant(HWND ancestor, HWND hwnd);
RECT screenRect(const Window& w);  // the window rectangle in screen coordinates
RECT clientRectInWindow(const Window& w);  // the client area within the window rectangle
POINT clientOrigin(const Window& w);  // screen coordinates of the client area's top left

// Calls a window's procedure on this thread, with the lock released (the caller holds none).
LRESULT callProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Runs every send waiting in the calling thread's queue; the lock is released around each call.
// Returns whether any ran.
bool runIncomingSends(Lock& lock, ThreadQueue& queue);

// Sends on behalf of another process (or thread) without blocking on the clock: queues the message
// to the window's thread and waits on `message->external`. The lock must be held.
void queueSend(ThreadQueue& target, const std::shared_ptr<SentMessage>& message);

// Ends every send and removes every window and timer of a thread whose queue goes away.
void retireQueue(ThreadQueue& queue);

// Hooks the test driver and the snapshot code install: called before every window procedure.
using SpyFunction = std::function<void(HWND, UINT, WPARAM, LPARAM)>;
int addSpy(SpyFunction spy);
void removeSpy(int id);

}  // namespace ps::ui::detail
