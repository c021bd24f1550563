// Window and thread timers on the process clock: due at whole periods, coalesced, made into WM_TIMER
// when the queue is read.
#include <algorithm>
#include <optional>

#include "base/errors.h"
#include "clock/time.h"
#include "core_private.h"
#include "ui/input.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace ps::ui::detail {

namespace {

bool timerMatches(const Timer& t, HWND filter, UINT min, UINT max)
{
    if ((min || max) && (t.message < min || t.message > max)) return false;
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return t.hwnd == nullptr;
    return t.hwnd == filter || isSelfOrDescendant(filter, t.hwnd);
}

// The pointer rested on a tracked window for its hover time: WM_MOUSEHOVER with the key state and
// the pointer in client coordinates; hover tracking ends with it, leave tracking stays.
std::optional<MSG> takeHover(ThreadQueue& queue, const Timer& due, bool remove)
{
    HWND hwnd = due.hwnd;
    POINT p = state().cursor;
    ULONGLONG now = GetTickCount64();
    if (Window* w = find(hwnd)) {
        POINT origin = clientOrigin(*w);
        p.x -= origin.x;
        p.y -= origin.y;
    }
    WPARAM keys = 0;
    if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
    MSG msg{hwnd, WM_MOUSEHOVER, keys, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)), static_cast<DWORD>(now), state().cursor, 0};
    if (remove) {
        std::erase_if(queue.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.message == WM_MOUSEHOVER; });
        queue.tracking.flags &= ~TME_HOVER;
        if (!queue.tracking.flags) queue.tracking.hwnd = nullptr;
    }
    return msg;
}

}  // namespace

// (Re)starts the one-shot hover timer of a tracked window. Call with the lock held.
void startHoverTimer(ThreadQueue& queue, HWND hwnd, DWORD ms)
{
    std::erase_if(queue.timers, [&](const Timer& t) { return t.message == WM_MOUSEHOVER; });
    Timer timer{hwnd, 0, std::max<UINT>(ms, 1), GetTickCount64(), 0, nullptr, WM_MOUSEHOVER};
    timer.nextDue = timer.start + timer.period;
    queue.timers.push_back(timer);
}

void stopHoverTimer(ThreadQueue& queue)
{
    std::erase_if(queue.timers, [&](const Timer& t) { return t.message == WM_MOUSEHOVER; });
}

// A WM_TIMER for the timer that fell due first. Taking it moves the timer to its next period after
// now, so periods missed while nobody read the queue give one message, not a burst.
std::optional<MSG> takeTimerMessage(ThreadQueue& queue, HWND filter, UINT min, UINT max, bool remove)
{
    ULONGLONG now = GetTickCount64();
    Timer* due = nullptr;
    for (auto& t : queue.timers)
        if (t.nextDue <= now && timerMatches(t, filter, min, max) && (!due || t.nextDue < due->nextDue)) due = &t;
    if (!due) return std::nullopt;
    if (due->message == WM_MOUSEHOVER) return takeHover(queue, *due, remove);
    MSG msg{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), static_cast<DWORD>(now), state().cursor, 0};
    if (remove) due->nextDue = due->start + ((now - due->start) / due->period + 1) * due->period;
    return msg;
}

std::optional<ULONGLONG> nextTimerDue(const ThreadQueue& queue, HWND filter, UINT min, UINT max)
{
    std::optional<ULONGLONG> next;
    for (auto& t : queue.timers)
        if (timerMatches(t, filter, min, max)) next = next ? std::min(*next, t.nextDue) : t.nextDue;
    return next;
}

void killWindowTimers(ThreadQueue& queue, HWND hwnd)
{
    std::erase_if(queue.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace ps::ui::detail

extern "C" UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    Lock lock(uiLock());
    ThreadQueue* queue = &currentQueue();
    if (hwnd) {
        Window* w = find(hwnd);
        if (!w) return ps::fail<UINT_PTR>(0, ERROR_INVALID_WINDOW_HANDLE);
        if (w->tid != queue->tid) return ps::fail<UINT_PTR>(0, ERROR_ACCESS_DENIED);
    }
    UINT period = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, 0x7FFFFFFF);
    auto existing = std::find_if(queue->timers.begin(), queue->timers.end(), [&](const Timer& t) {
        return t.hwnd == hwnd && t.id == id && (hwnd || id) && t.message == WM_TIMER;
    });
    if (!hwnd && existing == queue->timers.end()) {
        // A thread timer gets an id of its own choosing, never one in use.
        do id = 0x7FF0 + queue->nextThreadTimerId++;
        while (std::any_of(queue->timers.begin(), queue->timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; }));
    }
    Timer timer{hwnd, id, period, GetTickCount64(), 0, proc};
    timer.nextDue = timer.start + period;
    if (existing != queue->timers.end())
        *existing = timer;  // setting an existing timer restarts it, and its pending WM_TIMER goes
    else
        queue->timers.push_back(timer);
    return hwnd ? (id ? id : 1) : id;
}

extern "C" BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Lock lock(uiLock());
    ThreadQueue* queue = &currentQueue();
    if (hwnd) {
        Window* w = find(hwnd);
        if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
        queue = w->queue.get();
    }
    auto removed = std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.message == WM_TIMER; });
    // A WM_TIMER already taken into the posted list cannot exist: timer messages are made when read.
    return removed ? TRUE : ps::fail(FALSE, ERROR_INVALID_PARAMETER);
}
