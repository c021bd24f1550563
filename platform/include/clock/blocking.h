// The one place a thread blocks: every wait, sleep and timer of the process waits here on the process
// clock, so a virtual clock can see which threads are blocked and when each one is due.
#pragma once

#include <functional>
#include <mutex>

#include "base/types.h"

namespace ps::clock {

// The lock that guards the state of every waitable object in the process. Changing that state and
// calling notifyAll() under it wakes the waiters, which then check their condition again.
std::mutex& stateLock();
void notifyAll();  // call with stateLock() held

struct WaitSpec {
    // Called by the waiting thread with the lock held; true when the wait is satisfied. It may take
    // what it waited for (reset an auto event, own a mutex), so it runs only on the waiting thread.
    std::function<bool()> attempt;
    // A side-effect-free check, callable from any thread with the lock held, that the waiter would be
    // satisfied now. Without it the waiter is satisfied only by its time-out (Sleep).
    std::function<bool()> ready;
    // The wait depends on another process (a child's exit, a cross-process mutex). Such a waiter does
    // not count as blocked on the clock, so auto mode never jumps past work another process is doing.
    bool external = false;
    // The state can change without a notification (another process's mutex): check every few ms.
    bool poll = false;
    // For a wait whose other side may be here or in another process as things stand (a named mutex
    // that a thread of this process owns now, another process later): true while only another
    // process can satisfy it. Called with the lock whenever auto mode looks for a jump; while it is
    // true the waiter does not count as blocked on the clock.
    std::function<bool()> externalNow;
};

// Blocks with `lock` (on stateLock()) held until spec.attempt() returns true (true) or `timeoutMs`
// passes on the process clock (false). INFINITE never times out; 0 tries once.
bool blockUntil(std::unique_lock<std::mutex>& lock, DWORD timeoutMs, const WaitSpec& spec);

// Threads started through CreateThread use the clock from birth, so auto mode never jumps while one of
// them is still on its way to a wait. The parent counts the child before starting it; the child marks
// itself once it runs (or the parent takes the count back when the start failed).
void countStartingThread();
void adoptCountedThread();
void uncountStartingThread();

}  // namespace ps::clock
