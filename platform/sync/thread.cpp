// Threads: a host thread per CreateThread, its kernel object, and the identities of threads and process.
#include "sync/thread.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/errors.h"
#include "clock/blocking.h"
#include "mutex_object.h"
#include "sync/waitable.h"

namespace ps::sync {

namespace {

class Thread final : public Waitable {
public:
    Thread(LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD suspendCount)
        : start(start), parameter(parameter), suspendCount(suspendCount)
    {
    }

    bool signaled(DWORD) const override { return finished; }

    const LPTHREAD_START_ROUTINE start;
    const LPVOID parameter;
    // Guarded by the state lock.
    DWORD suspendCount;
    DWORD exitCode = STILL_ACTIVE;
    bool finished = false;
    int priority = THREAD_PRIORITY_NORMAL;
};

// What the creator hands the new thread, and how the thread reports its id back.
struct Launch {
    std::shared_ptr<Thread> thread;
    std::mutex lock;
    std::condition_variable started;
    DWORD tid = 0;
};

void* threadMain(void* raw)
{
    std::shared_ptr<Launch> owner = std::move(*static_cast<std::shared_ptr<Launch>*>(raw));
    delete static_cast<std::shared_ptr<Launch>*>(raw);
    std::shared_ptr<Thread> self = owner->thread;
    clock::adoptCountedThread();
    {
        std::lock_guard guard(owner->lock);
        owner->tid = GetCurrentThreadId();
        owner->started.notify_all();
    }
    owner.reset();
    {
        // A suspended thread waits here, blocked on the clock like any waiting thread.
        std::unique_lock lock(clock::stateLock());
        clock::WaitSpec resumed;
        resumed.attempt = [&self] { return self->suspendCount == 0; };
        resumed.ready = resumed.attempt;
        clock::blockUntil(lock, INFINITE, resumed);
    }
    DWORD code = self->start(self->parameter);
    // Mutexes still owned are abandoned before anyone waiting for the thread sees it end.
    abandonOwnedMutexes();
    std::lock_guard guard(clock::stateLock());
    self->exitCode = code;
    self->finished = true;
    clock::notifyAll();
    return nullptr;
}

}  // namespace

}  // namespace ps::sync

using ps::sync::Thread;

namespace {
std::atomic<bool> g_failNextThread{false};
}  // namespace

void ps::sync::failNextCreateThread() { g_failNextThread = true; }

extern "C" HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                               DWORD flags, LPDWORD threadId)
{
    if (!start) return ps::fail<HANDLE>(nullptr, ERROR_INVALID_PARAMETER);
    if (g_failNextThread.exchange(false)) return ps::fail<HANDLE>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    auto launch = std::make_shared<ps::sync::Launch>();
    launch->thread = std::make_shared<Thread>(start, parameter, (flags & CREATE_SUSPENDED) ? 1 : 0);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize) pthread_attr_setstacksize(&attributes, std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN));
    auto* handOver = new std::shared_ptr<ps::sync::Launch>(launch);
    ps::clock::countStartingThread();
    pthread_t host;
    int error = pthread_create(&host, &attributes, ps::sync::threadMain, handOver);
    pthread_attr_destroy(&attributes);
    if (error) {
        delete handOver;
        ps::clock::uncountStartingThread();
        return ps::fail<HANDLE>(nullptr, error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ps::errnoToWin32(error));
    }
    HANDLE handle = ps::insertHandle(launch->thread);
    // The id is the host's thread id, known once the thread runs; it reports it before anything
    // else. Only a caller that asks for it waits: a new thread can take a while to be scheduled.
    if (threadId) {
        std::unique_lock lock(launch->lock);
        launch->started.wait(lock, [&] { return launch->tid != 0; });
        *threadId = launch->tid;
    }
    return handle;
}

extern "C" DWORD ResumeThread(HANDLE handle)
{
    auto thread = ps::lookupHandleAs<Thread>(handle);
    if (!thread) return ps::fail(static_cast<DWORD>(-1), ERROR_INVALID_HANDLE);
    std::lock_guard guard(ps::clock::stateLock());
    DWORD previous = thread->suspendCount;
    if (previous && --thread->suspendCount == 0) ps::clock::notifyAll();
    return previous;
}

extern "C" DWORD GetCurrentThreadId() { return static_cast<DWORD>(::gettid()); }
extern "C" DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

extern "C" BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode)
{
    auto thread = ps::lookupHandleAs<Thread>(handle);
    if (!thread) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (!exitCode) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    std::lock_guard guard(ps::clock::stateLock());
    *exitCode = thread->exitCode;
    return TRUE;
}

extern "C" BOOL SetThreadPriority(HANDLE handle, int priority)
{
    if (handle == GetCurrentThread()) return TRUE;
    auto thread = ps::lookupHandleAs<Thread>(handle);
    if (!thread) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    std::lock_guard guard(ps::clock::stateLock());
    thread->priority = priority;
    return TRUE;
}

extern "C" int GetThreadPriority(HANDLE handle)
{
    if (handle == GetCurrentThread()) return THREAD_PRIORITY_NORMAL;
    auto thread = ps::lookupHandleAs<Thread>(handle);
    if (!thread) return ps::fail(0x7FFFFFFF, ERROR_INVALID_HANDLE);  // THREAD_PRIORITY_ERROR_RETURN
    std::lock_guard guard(ps::clock::stateLock());
    return thread->priority;
}

extern "C" DWORD SetThreadExecutionState(DWORD flags)
{
    // The flags stay with the thread; ES_CONTINUOUS alone clears them, as the platform does.
    thread_local DWORD current = 0;
    DWORD previous = current;
    current = flags == ES_CONTINUOUS ? 0 : flags;
    return previous;
}
