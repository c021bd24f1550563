// Window and thread timers on the process clock: due at whole periods, coalesced, made into WM_TIMER
// when the queue is read.
#include <algorithm>
#include <optional>

#include "base/errors.h"
#include "clock/time.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace ps::ui::detail {

namespace {

bool timerMatches(const Timer& t, HWND filter, UINT min, UINT max)
{
    if ((min || max) && (WM_TIMER < min || WM_TIMER > max)) return false;
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return t.hwnd == nullptr;
    return t.hwnd == filter || isSelfOrDescendant(filter, t.hwnd);
}

}  // namespace

// A WM_TIMER for the timer that fell due first. Taking it moves the timer to its next period after
// now, so periods missed while nobody read the queue give one message, not a burst.
std::optional<MSG> takeTimerMessage(ThreadQueue& queue, HWND filter, UINT min, UINT max, bool remove)
{
    ULONGLONG now = GetTickCount64();
    Timer* due = nullptr;
    for (auto& t : queue.timers)
        if (t.nextDue <= now && timerMatches(t, filter, min, max) && (!due || t.nextDue < due->nextDue)) due = &t;
    if (!due) return std::nullopt;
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
    auto existing = std::find_if(queue->timers.begin(), queue->timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && (hwnd || id); });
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
    auto removed = std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // A WM_TIMER already taken into the posted list cannot exist: timer messages are made when read.
    return removed ? TRUE : ps::fail(FALSE, ERROR_INVALID_PARAMETER);
}
