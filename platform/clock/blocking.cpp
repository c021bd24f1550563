// Blocking on the process clock: real waits on the host's monotonic clock, virtual waits that wake
// when time is moved, and the auto mode's jump to the earliest deadline.
#include "clock/blocking.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

#include "clock_state.h"

namespace ps::clock {

namespace detail {

namespace {

// A cross-process mutex gives no notification when its owner lets go; this is how often its waiters look.
constexpr auto kPollInterval = std::chrono::milliseconds(2);

// Counts the thread as a clock user for as long as it lives.
struct ClockUser {
    bool counted = false;
    ~ClockUser()
    {
        if (!counted) return;
        auto& s = state();
        std::lock_guard guard(s.lock);
        --s.users;
        jumpIfAllBlocked(s);
    }
};

thread_local ClockUser t_user;

ULONGLONG ticksNow(const State& s) { return s.mode == Mode::Real ? realTicks() : s.virtualTicks.load(); }

}  // namespace

void registerCurrentThread(State& s)
{
    if (t_user.counted) return;
    t_user.counted = true;
    ++s.users;
}

bool jumpIfAllBlocked(State& s)
{
    if (s.mode != Mode::Auto || s.blocked.empty() || static_cast<int>(s.blocked.size()) < s.users) return false;
    ULONGLONG now = s.virtualTicks;
    std::optional<ULONGLONG> earliest;
    for (const Waiter* w : s.blocked) {
        if (w->external && *w->external && (*w->external)()) return false;  // another process acts first
        if (w->ready && *w->ready && (*w->ready)()) return false;      // runnable: it just has not run yet
        if (!w->deadline) continue;
        if (*w->deadline <= now) return false;                          // due: it just has not run yet
        earliest = earliest ? std::min(*earliest, *w->deadline) : *w->deadline;
    }
    if (!earliest) return false;  // everyone waits for ever: nothing on the clock can help
    s.virtualTicks = *earliest;
    s.changed.notify_all();
    return true;
}

}  // namespace detail

std::mutex& stateLock() { return detail::state().lock; }

void notifyAll() { detail::state().changed.notify_all(); }

bool blockUntil(std::unique_lock<std::mutex>& lock, DWORD timeoutMs, const WaitSpec& spec)
{
    auto& s = detail::state();
    detail::registerCurrentThread(s);
    if (spec.attempt && spec.attempt()) return true;
    if (timeoutMs == 0) return false;

    detail::Waiter self;
    self.ready = spec.ready ? &spec.ready : nullptr;
    self.external = spec.externalNow ? &spec.externalNow : nullptr;
    if (timeoutMs != INFINITE) self.deadline = detail::ticksNow(s) + timeoutMs;
    bool listed = false;
    bool satisfied = false;
    for (;;) {
        if (self.deadline && detail::ticksNow(s) >= *self.deadline) break;
        if (s.mode == Mode::Real) {
            auto wait = std::chrono::milliseconds(self.deadline ? *self.deadline - detail::realTicks() : 0);
            if (spec.poll) wait = self.deadline ? std::min<std::chrono::milliseconds>(wait, detail::kPollInterval) : detail::kPollInterval;
            if (self.deadline || spec.poll)
                s.changed.wait_for(lock, wait);
            else
                s.changed.wait(lock);
        } else {
            if (!spec.external && !listed) {
                s.blocked.push_back(&self);
                listed = true;
            }
            if (detail::jumpIfAllBlocked(s)) continue;  // this thread may be the one now due
            if (spec.poll)
                s.changed.wait_for(lock, detail::kPollInterval);
            else
                s.changed.wait(lock);
        }
        if (spec.attempt && spec.attempt()) {
            satisfied = true;
            break;
        }
    }
    if (listed) s.blocked.remove(&self);
    return satisfied;
}

void countStartingThread()
{
    auto& s = detail::state();
    std::lock_guard guard(s.lock);
    ++s.users;
}

void adoptCountedThread() { detail::t_user.counted = true; }

void uncountStartingThread()
{
    auto& s = detail::state();
    std::lock_guard guard(s.lock);
    --s.users;
    detail::jumpIfAllBlocked(s);
}

}  // namespace ps::clock

extern "C" void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    std::unique_lock lock(ps::clock::stateLock());
    ps::clock::blockUntil(lock, milliseconds, {});
}
