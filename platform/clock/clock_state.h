// The process clock's shared state: the mode, virtual time, and the threads blocked on the clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <optional>

#include "clock/time.h"

namespace ps::clock::detail {

// A thread blocked in blockUntil, as the auto mode sees it.
struct Waiter {
    std::optional<ULONGLONG> deadline;           // in ticks; none for INFINITE
    const std::function<bool()>* ready = nullptr;  // null: only the deadline wakes it
    const std::function<bool()>* external = nullptr;  // true while it waits on another process
};

struct State {
    std::mutex lock;
    std::condition_variable changed;

    std::atomic<Mode> mode{Mode::Real};
    std::atomic<ULONGLONG> virtualTicks{0};
    FileTime virtualWallAtBase = 0;  // the wall time when virtualTicks was virtualTicksBase
    ULONGLONG virtualTicksBase = 0;

    int users = 0;                   // threads that use the clock (guarded by lock)
    std::list<Waiter*> blocked;      // those of them blocked on it now, in a wait that is not external

    State();
};

State& state();

ULONGLONG realTicks();
FileTime realWallTime();

// In auto mode, when every clock user is blocked and none of them is ready, moves virtual time to the
// earliest deadline and wakes the waiters; true when it moved time. Call with the lock held.
bool jumpIfAllBlocked(State& s);

// Counts the calling thread as a clock user (once): it waits, sleeps, sets a timer or switches the
// clock to virtual time. Call with the lock held.
void registerCurrentThread(State& s);

}  // namespace ps::clock::detail
