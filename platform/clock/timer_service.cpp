// The timer service: one thread that sleeps on the process clock until the next timer falls due.
#include "clock/timer.h"

#include <pthread.h>

#include <map>
#include <memory>
#include <thread>

#include "clock/blocking.h"
#include "clock/time.h"
#include "clock_state.h"

namespace ps::clock {

namespace {

struct Timer {
    ULONGLONG due;      // in ticks
    DWORD period;       // 0: one-shot
    TimerCallback callback;
};

// Guarded by stateLock(), so the timer thread waits like any other thread and auto mode sees its deadline.
struct Service {
    std::map<UINT_PTR, std::shared_ptr<Timer>> timers;
    UINT_PTR nextId = 1;
    UINT_PTR running = 0;            // the timer whose callback runs now
    pthread_t runningThread{};
    ULONGLONG generation = 0;        // bumped when the set of timers changes
    bool threadStarted = false;
};

Service& service()
{
    static auto* s = new Service;  // never destroyed: the timer thread outlives static destructors
    return *s;
}

void run()
{
    auto& svc = service();
    std::unique_lock lock(stateLock());
    for (;;) {
        UINT_PTR dueId = 0;
        ULONGLONG dueAt = 0;
        for (auto& [id, timer] : svc.timers)
            if (!dueId || timer->due < dueAt) {
                dueId = id;
                dueAt = timer->due;
            }
        ULONGLONG now = GetTickCount64();
        if (dueId && dueAt <= now) {
            auto timer = svc.timers[dueId];
            if (timer->period)
                timer->due = std::max(timer->due + timer->period, now);
            else
                svc.timers.erase(dueId);
            svc.running = dueId;
            svc.runningThread = pthread_self();
            lock.unlock();
            timer->callback();
            lock.lock();
            svc.running = 0;
            notifyAll();
            continue;
        }
        ULONGLONG seen = svc.generation;
        WaitSpec spec;
        spec.attempt = [&svc, seen] { return svc.generation != seen; };
        spec.ready = spec.attempt;
        DWORD timeout = dueId ? static_cast<DWORD>(std::min<ULONGLONG>(dueAt - now, INFINITE - 1)) : INFINITE;
        blockUntil(lock, timeout, spec);
    }
}

}  // namespace

UINT_PTR startTimer(DWORD dueMs, DWORD periodMs, TimerCallback callback)
{
    auto& svc = service();
    std::lock_guard guard(stateLock());
    // The thread that sets a timer uses the clock: auto mode must not run the timer ahead of it.
    detail::registerCurrentThread(detail::state());
    if (!svc.threadStarted) {
        svc.threadStarted = true;
        ++detail::state().users;  // a clock user from birth, so no jump happens before it first waits
        std::thread([] {
            adoptCountedThread();
            run();
        }).detach();
    }
    UINT_PTR id = svc.nextId++;
    svc.timers[id] = std::make_shared<Timer>(Timer{GetTickCount64() + dueMs, periodMs, std::move(callback)});
    ++svc.generation;
    notifyAll();
    return id;
}

bool stopTimer(UINT_PTR id)
{
    auto& svc = service();
    std::unique_lock lock(stateLock());
    bool known = svc.timers.erase(id) > 0;
    if (known) {
        ++svc.generation;
        notifyAll();
    }
    if (svc.running == id && !pthread_equal(svc.runningThread, pthread_self())) {
        known = true;
        WaitSpec spec;
        spec.attempt = [&svc, id] { return svc.running != id; };
        spec.ready = spec.attempt;
        blockUntil(lock, INFINITE, spec);
    }
    return known;
}

}  // namespace ps::clock
