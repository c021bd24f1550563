// The process's window state: handles, the thread queues and their end, and calls into window procedures.
#include "window_state.h"

#include <unistd.h>

#include <algorithm>
#include <random>

#include "base/errors.h"
#include "clock/blocking.h"
#include "sync/thread.h"
#include "window_link.h"

namespace ps::ui::detail {

namespace {

// Owns the calling thread's queue; when the thread ends its windows and timers go and every send
// still waiting for it is answered with 0.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (!queue) return;
        // Windows the thread leaves behind are destroyed as it ends, so their procedures free what
        // they hold.
        std::vector<HWND> left;
        {
            Lock lock(uiLock());
            for (HWND top : state().topLevel)
                if (Window* w = find(top); w && w->tid == queue->tid) left.push_back(top);
        }
        for (HWND hwnd : left) DestroyWindow(hwnd);
        {
            Lock lock(uiLock());
            retireQueue(*queue);
        }
        link::topLevelChanged();
    }
};

thread_local QueueHolder t_queue;

std::mutex g_spyLock;
std::map<int, SpyFunction> g_spies;
int g_nextSpy = 1;

}  // namespace

std::mutex& uiLock() { return ps::clock::stateLock(); }

State& state()
{
    // Never destroyed: threads that end during exit still retire their queues here.
    static State* s = new State;
    return *s;
}

Window* find(HWND hwnd)
{
    auto& windows = state().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Window> findShared(HWND hwnd)
{
    auto& windows = state().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second;
}

std::shared_ptr<ThreadQueue> currentQueueShared()
{
    if (!t_queue.queue) {
        auto queue = std::make_shared<ThreadQueue>();
        queue->tid = GetCurrentThreadId();
        state().queues[queue->tid] = queue;
        t_queue.queue = queue;
    }
    return t_queue.queue;
}

ThreadQueue& currentQueue() { return *currentQueueShared(); }

ThreadQueue* queueOf(DWORD tid)
{
    auto it = state().queues.find(tid);
    return it == state().queues.end() ? nullptr : it->second.get();
}

DWORD processOf(HWND hwnd) { return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(hwnd) >> 32); }

bool isForeign(HWND hwnd) { return hwnd && processOf(hwnd) != static_cast<DWORD>(::getpid()); }

HWND makeHandle()
{
    // A handle carries its process id in the high half, so any process knows whom to ask about it;
    // the low half starts at a random point, so a later process with a recycled id does not hand out
    // the handles an earlier one had.
    auto& s = state();
    if (s.nextSerial == 0) s.nextSerial = std::random_device{}() % 0x40000000u + 0x100u;
    uint32_t serial = s.nextSerial;
    s.nextSerial += 2;  // even values: never one of the small special handles
    ULONG_PTR value = (static_cast<ULONG_PTR>(::getpid()) << 32) | serial;
    return reinterpret_cast<HWND>(value);
}

bool isSelfOrDescendant(HWND ancestor, HWND hwnd)
{
    for (Window* w = find(hwnd); w; w = find(w->parent))
        if (w->hwnd == ancestor) return true;
    return false;
}

void retireQueue(ThreadQueue& queue)
{
    auto& s = state();
    queue.alive = false;
    for (auto& message : queue.incoming) {
        message->failed = true;
        message->done = true;
        if (message->external) message->external->notify_all();
    }
    queue.incoming.clear();
    queue.posted.clear();
    queue.timers.clear();
    std::vector<HWND> gone;
    for (auto& [hwnd, w] : s.windows)
        if (w->tid == queue.tid) gone.push_back(hwnd);
    for (HWND hwnd : gone) {
        Window* w = find(hwnd);
        if (Window* parent = find(w->parent)) std::erase(parent->children, hwnd);
        if (w->cls) --w->cls->windows;
        s.windows.erase(hwnd);
        std::erase(s.topLevel, hwnd);
        if (s.foreground == hwnd) s.foreground = nullptr;
    }
    s.queues.erase(queue.tid);
    ps::clock::notifyAll();
}

LRESULT callProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        Lock lock(uiLock());
        Window* w = find(hwnd);
        if (!w) return fail<LRESULT>(0, ERROR_INVALID_WINDOW_HANDLE);
        proc = w->proc;
    }
    std::vector<SpyFunction> spies;
    {
        std::lock_guard guard(g_spyLock);
        for (auto& [id, spy] : g_spies) spies.push_back(spy);
    }
    for (auto& spy : spies) spy(hwnd, message, wParam, lParam);
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

bool runIncomingSends(Lock& lock, ThreadQueue& queue)
{
    bool any = false;
    while (!queue.incoming.empty()) {
        auto message = queue.incoming.front();
        queue.incoming.pop_front();
        queue.running.push_back(message);
        lock.unlock();
        LRESULT result = message->action ? message->action()
                                         : callProcedure(message->hwnd, message->message, message->wParam, message->lParam);
        lock.lock();
        std::erase(queue.running, message);
        message->result = result;
        message->done = true;
        any = true;
        if (message->external) message->external->notify_all();
        ps::clock::notifyAll();
    }
    return any;
}

void queueSend(ThreadQueue& target, const std::shared_ptr<SentMessage>& message)
{
    target.incoming.push_back(message);
    ps::clock::notifyAll();
}

int addSpy(SpyFunction spy)
{
    std::lock_guard guard(g_spyLock);
    int id = g_nextSpy++;
    g_spies[id] = std::move(spy);
    return id;
}

void removeSpy(int id)
{
    std::lock_guard guard(g_spyLock);
    g_spies.erase(id);
}

}  // namespace ps::ui::detail
