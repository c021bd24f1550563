// Sending, posting, retrieving and dispatching messages on the per-thread queues.
#include "ui/message_queue.h"

#include <algorithm>
#include <optional>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "clock/blocking.h"
#include "clock/time.h"
#include "core_private.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "sync/waitable.h"
#include "ui/window.h"
#include "window_link.h"
#include "window_state.h"

using namespace ps::ui::detail;

namespace {

// Implements the per-thread message queues behind the Win32 send, post, get, peek and wait calls.
// A post appends to the target queue's posted list; a send to another thread goes on its incoming
// list, and the sender blocks until the answer arrives, unless it is a notify send. Retrieval runs
// the incoming sends first, then looks for a posted message, the quit flag, a pending paint and a
// due timer. The queues are guarded by uiLock(), which is dropped before a window procedure or
// idle hook is called directly. Windows of other processes are reached through link.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Both bounds zero mean no filter. Otherwise the bounds are inclusive, so min 5 with max 0 matches
// nothing.
bool inRange(UINT message, UINT min, UINT max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

bool windowMatches(HWND filter, HWND hwnd)
{
    // A null filter passes everything, thread messages included. The value -1 passes only messages
    // without a window, and a real window passes its own messages and those of its descendants.
    if (!filter) return true;
    if (filter == kThreadMessagesOnly) return hwnd == nullptr;
    return hwnd == filter || isSelfOrDescendant(filter, hwnd);
}

// The next message in retrieval order: posted messages and input, the quit flag, WM_PAINT, WM_TIMER.
std::optional<MSG> takeMessage(ThreadQueue& queue, HWND filter, UINT min, UINT max, bool remove)
{
    // The scan goes front to back, so posted messages come out in the order they were posted, with
    // those failing the filter skipped and left in place.
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (!windowMatches(filter, it->hwnd) || !inRange(it->message, min, max)) continue;
        MSG msg = *it;
        if (remove) queue.posted.erase(it);
        return msg;
    }
    // Quit is a flag, not a queue entry, so it shows up only once no posted message passes the
    // filter. The window filter is not applied to it: only a message range that excludes WM_QUIT
    // holds it back.
    if (queue.quit && inRange(WM_QUIT, min, max)) {
        if (remove) queue.quit = false;
        MSG msg{};
        msg.message = WM_QUIT;
        msg.wParam = static_cast<WPARAM>(queue.quitCode);
        msg.time = GetTickCount();
        return msg;
    }
    // A paint is reported without being consumed, whatever `remove` says, because it stands for
    // the window's update state. A timer does depend on `remove`.
    if (auto paint = takePaintMessage(queue, filter, min, max)) return paint;
    return takeTimerMessage(queue, filter, min, max, remove);
}

bool available(ThreadQueue& queue, HWND filter, UINT min, UINT max)
{
    // An incoming send counts although it is never returned as a message: the thread has to wake
    // up to run it, or the sender would wait on a sleeping thread.
    return !queue.incoming.empty() || takeMessage(queue, filter, min, max, false).has_value();
}

void runIdleHooks(Lock& lock, ThreadQueue& queue)
{
    if (queue.idleHooks.empty()) return;
    // The hooks run from a copy with the lock released, so a hook can call the functions here that
    // take the lock, and changes to the list do not disturb the loop. Queue state read before this
    // call may be out of date afterwards.
    auto hooks = queue.idleHooks;
    lock.unlock();
    for (auto& hook : hooks) hook();
    lock.lock();
}

// Waits until a message that passes the filter can be retrieved, running sends meanwhile. False when
// `timeoutMs` of clock time passed first.
bool waitForMessage(Lock& lock, ThreadQueue& queue, HWND filter, UINT min, UINT max, DWORD timeoutMs, bool idle)
{
    std::optional<ULONGLONG> deadline;
    if (timeoutMs != INFINITE) deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // Sends run before the look at the queue, because a procedure run here may itself post a
        // message that ends the wait.
        runIncomingSends(lock, queue);
        if (takeMessage(queue, filter, min, max, false)) return true;
        if (idle) {
            runIdleHooks(lock, queue);
            // The hooks may have queued something, so look again before sleeping. An incoming send
            // also leads back to the top, where it is run.
            if (available(queue, filter, min, max)) continue;
        }
        ULONGLONG now = GetTickCount64();
        std::optional<ULONGLONG> until = deadline;
        // The wait ends at the earlier of the deadline and the next timer that passes the filter.
        // With 500 ms left and a timer due in 200 ms, it blocks for 200 ms, and the next round
        // finds the timer message.
        if (auto due = nextTimerDue(queue, filter, min, max)) until = until ? std::min(*until, *due) : *due;
        if (until && *until <= now) {
            if (deadline && *deadline <= now) return false;
            continue;  // a timer is due: the next round takes it
        }
        // The cap keeps a very long finite wait from turning into INFINITE when it is narrowed to
        // a DWORD.
        DWORD wait = until ? static_cast<DWORD>(std::min<ULONGLONG>(*until - now, INFINITE - 1)) : INFINITE;
        ps::clock::WaitSpec spec;
        spec.attempt = [&] { return available(queue, filter, min, max); };
        spec.ready = spec.attempt;
        // The result is not needed: the loop works out afresh whether a message, a send, a timer
        // or the deadline ended the block.
        ps::clock::blockUntil(lock, wait, spec);
    }
}

bool validFilter(HWND filter)
{
    // Apart from null and -1, the filter must be a window that find() knows at the time of the
    // call.
    if (!filter || filter == kThreadMessagesOnly) return true;
    return find(filter) != nullptr;
}

void remember(ThreadQueue& queue, const MSG& msg) { queue.last = msg; }

// Waits for the answer to a send to another thread of this process, running the sends addressed to
// this thread meanwhile. False when the time ran out.
bool awaitAnswer(Lock& lock, ThreadQueue& self, SentMessage& message, DWORD timeoutMs)
{
    std::optional<ULONGLONG> deadline;
    if (timeoutMs != INFINITE) deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (message.done) return true;
        // Two threads that send to each other would deadlock if each only waited, so incoming
        // sends are run here. After running any, the loop checks `done` again before it looks at
        // the deadline, so an answer that came in meanwhile wins over a timeout.
        if (runIncomingSends(lock, self)) continue;
        ULONGLONG now = GetTickCount64();
        if (deadline && *deadline <= now) return false;
        DWORD wait = deadline ? static_cast<DWORD>(*deadline - now) : INFINITE;
        ps::clock::WaitSpec spec;
        // Wakes for a new incoming send as well as for the answer, since that send may have to
        // finish before the other thread can reply.
        spec.attempt = [&] { return message.done || !self.incoming.empty(); };
        spec.ready = spec.attempt;
        ps::clock::blockUntil(lock, wait, spec);
    }
}

std::optional<LRESULT> sendLocal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs)
{
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail<std::optional<LRESULT>>(std::nullopt, ERROR_INVALID_WINDOW_HANDLE);
    auto& self = currentQueue();
    // A send within the thread is a plain call to the procedure: it skips the queue, and
    // `timeoutMs` has no effect on it. The lock is released first, because the procedure may call
    // back into functions that take it.
    if (w->tid == self.tid) {
        lock.unlock();
        return callProcedure(hwnd, message, wParam, lParam);
    }
    // The queue is kept separately, so the code after the wait does not touch `w`, whose window
    // may have been destroyed by then.
    auto target = w->queue;
    if (!target->alive) return ps::fail<std::optional<LRESULT>>(std::nullopt, ERROR_INVALID_WINDOW_HANDLE);
    // Shared ownership lets the message outlive this call: after a timeout the receiving thread
    // may still be running it.
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    queueSend(*target, sent);
    if (!awaitAnswer(lock, self, *sent, timeoutMs)) {
        // Not answered in time: a send that has not started is withdrawn; one that runs is left to end.
        std::erase(target->incoming, sent);
        return ps::fail<std::optional<LRESULT>>(std::nullopt, ERROR_TIMEOUT);
    }
    if (sent->failed) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return sent->result;
}

std::vector<HWND> topLevelWindows()
{
    // Returns a copy, so a broadcast can send without holding the lock while procedures create or
    // destroy windows.
    Lock lock(uiLock());
    return state().topLevel;
}

}  // namespace

namespace ps::ui::detail {

// For modal loops that wait themselves: the thread's idle work (the test driver's steps).
void runThreadIdleHooks()
{
    Lock lock(uiLock());
    runIdleHooks(lock, currentQueue());
}

}  // namespace ps::ui::detail

extern "C" LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        for (HWND top : topLevelWindows()) SendMessageW(top, message, wParam, lParam);
        return 0;
    }
    // A failed send gives 0, the same as a procedure that answered 0. SendMessageTimeoutW keeps
    // the two apart.
    if (isForeign(hwnd)) return link::send(hwnd, message, wParam, lParam, INFINITE).value_or(0);
    return sendLocal(hwnd, message, wParam, lParam, INFINITE).value_or(0);
}

extern "C" LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(hwnd, message, wParam, lParam);
}

extern "C" LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                                       DWORD_PTR* result)
{
    std::optional<LRESULT> answer = isForeign(hwnd) ? link::send(hwnd, message, wParam, lParam, timeoutMs)
                                                    : sendLocal(hwnd, message, wParam, lParam, timeoutMs);
    // On failure `*result` is left as it was, so a caller may read it only after a non-zero
    // return.
    if (!answer) return 0;
    if (result) *result = static_cast<DWORD_PTR>(*answer);
    return TRUE;
}

extern "C" BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (isForeign(hwnd)) return link::post(hwnd, message, wParam, lParam) ? TRUE : FALSE;
    Lock lock(uiLock());
    Window* w = find(hwnd);
    if (!w) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // On the caller's own thread the procedure has finished before this returns. For another
    // thread the message is only queued, with `notify` set, and nobody waits for its answer.
    if (w->tid == currentQueue().tid) {
        lock.unlock();
        callProcedure(hwnd, message, wParam, lParam);
        return TRUE;
    }
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->notify = true;
    queueSend(*w->queue, sent);
    return TRUE;
}

namespace ps::ui::detail {

// Queues a posted message (or input) for a window of this process. Call with the lock held.
bool postLocked(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = find(hwnd);
    // A window can still be found after its thread's queue has stopped, and a message put there
    // would never be read, so that case fails like an unknown window.
    if (!w || !w->queue->alive) return fail(false, ERROR_INVALID_WINDOW_HANDLE);
    MSG msg{hwnd, message, wParam, lParam, GetTickCount(), state().cursor, 0};
    w->queue->posted.push_back(msg);
    // Wakes blocked threads so that they test their wait conditions again. Without it the receiver
    // could sleep on with a message in its queue.
    ps::clock::notifyAll();
    return true;
}

}  // namespace ps::ui::detail

extern "C" BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        // Each window goes through PostMessageW again, which picks the local or the linked path
        // for it. Single failures are ignored and the broadcast still reports success.
        for (auto& record : link::allWindows()) PostMessageW(record.hwnd, message, wParam, lParam);
        return TRUE;
    }
    if (isForeign(hwnd)) return link::post(hwnd, message, wParam, lParam) ? TRUE : FALSE;
    Lock lock(uiLock());
    return postLocked(hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

extern "C" BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessageW(hwnd, message, wParam, lParam);
}

extern "C" BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    Lock lock(uiLock());
    // Called for its effect only: a thread may post to itself before it has used its queue, and
    // queueOf() below needs that queue to be there.
    if (threadId == GetCurrentThreadId()) currentQueue();
    ThreadQueue* queue = queueOf(threadId);
    if (!queue || !queue->alive) return ps::fail(FALSE, ERROR_INVALID_THREAD_ID);
    queue->posted.push_back(MSG{nullptr, message, wParam, lParam, GetTickCount(), state().cursor, 0});
    ps::clock::notifyAll();
    return TRUE;
}

extern "C" void PostQuitMessage(int exitCode)
{
    Lock lock(uiLock());
    auto& queue = currentQueue();
    // A second call before the flag is taken does not give a second WM_QUIT; it just replaces the
    // exit code.
    queue.quit = true;
    queue.quitCode = exitCode;
    ps::clock::notifyAll();
}

extern "C" BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg) return ps::fail(-1, ERROR_INVALID_PARAMETER);
    Lock lock(uiLock());
    auto& queue = currentQueue();
    // The error result is -1, which is non-zero, so a loop that tests only for zero does not stop
    // on it.
    if (!validFilter(hwnd)) return ps::fail(-1, ERROR_INVALID_WINDOW_HANDLE);
    for (;;) {
        // This wait only peeks. The message is removed by the takeMessage call below, under the
        // same lock, so nothing can slip in between.
        waitForMessage(lock, queue, hwnd, filterMin, filterMax, INFINITE, true);
        if (auto taken = takeMessage(queue, hwnd, filterMin, filterMax, true)) {
            *msg = *taken;
            remember(queue, *msg);
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
    }
}

extern "C" BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    Lock lock(uiLock());
    auto& queue = currentQueue();
    if (!validFilter(hwnd)) return ps::fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // Peeking runs waiting sends even when it then returns FALSE, so window procedures may be
    // entered from here.
    runIncomingSends(lock, queue);
    auto taken = takeMessage(queue, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
    if (!taken) return FALSE;
    *msg = *taken;
    // Recorded even without PM_REMOVE, so GetMessageTime and GetMessagePos also describe a message
    // that was only looked at.
    remember(queue, *msg);
    return TRUE;
}

extern "C" BOOL WaitMessage()
{
    Lock lock(uiLock());
    auto& queue = currentQueue();
    // Returns once some message can be retrieved and leaves it in place for the next GetMessageW
    // or PeekMessageW.
    waitForMessage(lock, queue, nullptr, 0, 0, INFINITE, true);
    return TRUE;
}

extern "C" BOOL TranslateMessage(const MSG* msg)
{
    // WM_CHAR comes with the key from the input path already (the test driver types characters), so
    // there is nothing to translate; the answer says whether the message was a key.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

extern "C" LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg) return ps::fail<LRESULT>(0, ERROR_INVALID_PARAMETER);
    // For a timer with a callback, lParam holds the function. It is tested before the window,
    // since such a timer may have no window at all.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    return callProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

extern "C" LONG GetMessageTime()
{
    Lock lock(uiLock());
    return static_cast<LONG>(currentQueue().last.time);
}

extern "C" DWORD GetMessagePos()
{
    Lock lock(uiLock());
    POINT pt = currentQueue().last.pt;
    // Each coordinate is cut to 16 bits, x in the low word. An x of -5 is stored as 0xFFFB, so
    // callers must sign-extend the words to get negative positions back.
    return MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
}

extern "C" BOOL InSendMessage()
{
    Lock lock(uiLock());
    return currentQueue().running.empty() ? FALSE : TRUE;
}

extern "C" BOOL ReplyMessage(LRESULT result)
{
    Lock lock(uiLock());
    auto& queue = currentQueue();
    if (queue.running.empty()) return FALSE;
    // Sends can nest, and the last entry is the innermost one running. Only its first reply
    // counts; a later one returns FALSE.
    auto& message = queue.running.back();
    if (message->done) return FALSE;
    // The sender goes on at once; the procedure's own answer is dropped when it returns.
    message->result = result;
    message->done = true;
    if (message->external) message->external->notify_all();
    ps::clock::notifyAll();
    return TRUE;
}

extern "C" DWORD GetQueueStatus(UINT flags)
{
    Lock lock(uiLock());
    auto& queue = currentQueue();
    DWORD status = 0;
    if (!queue.posted.empty()) status |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!queue.incoming.empty()) status |= QS_SENDMESSAGE;
    if (takePaintMessage(queue, nullptr, 0, 0)) status |= QS_PAINT;
    if (takeTimerMessage(queue, nullptr, 0, 0, false)) status |= QS_TIMER;
    // Both words carry the same bits, as no record is kept of what is new since the last call.
    return MAKELONG(static_cast<WORD>(status & flags), static_cast<WORD>(status & flags));
}

extern "C" DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                             DWORD flags)
{
    // One index is kept free for the input result: with 63 handles, 0 to 62 name objects and 63
    // means input.
    if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !handles)) return ps::fail(WAIT_FAILED, ERROR_INVALID_PARAMETER);
    std::vector<std::shared_ptr<ps::sync::Waitable>> objects;
    bool local = true;
    for (DWORD i = 0; i < count; ++i) {
        // The handles are resolved once, up front. The shared pointers keep the objects alive for
        // the whole wait, even if a handle is closed meanwhile.
        auto object = ps::lookupHandleAs<ps::sync::Waitable>(handles[i]);
        if (!object) return ps::fail(WAIT_FAILED, ERROR_INVALID_HANDLE);
        local &= object->kind() == ps::sync::Waitable::Kind::Local;
        objects.push_back(std::move(object));
    }
    bool waitAll = (flags & MWMO_WAITALL) != 0;
    DWORD tid = GetCurrentThreadId();
    Lock lock(uiLock());
    auto& queue = currentQueue();
    std::optional<ULONGLONG> deadline;
    if (milliseconds != INFINITE) deadline = GetTickCount64() + milliseconds;
    // Only tests for input and removes nothing, so the caller still has to retrieve the message.
    // Anything already queued counts, even if an earlier peek has seen it.
    auto input = [&] {
        if ((wakeMask & QS_SENDMESSAGE) && !queue.incoming.empty()) return true;
        if ((wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_INPUT)) && !queue.posted.empty()) return true;
        if ((wakeMask & QS_PAINT) && takePaintMessage(queue, nullptr, 0, 0)) return true;
        if ((wakeMask & QS_TIMER) && takeTimerMessage(queue, nullptr, 0, 0, false)) return true;
        return false;
    };
    DWORD result = WAIT_TIMEOUT;
    auto attempt = [&] {
        if (waitAll) {
            // All objects are tested before the first is taken, so an attempt that fails leaves
            // every one of them untouched.
            for (auto& o : objects)
                if (!o->signaled(tid)) return false;
            for (auto& o : objects) {
                bool abandoned = false;
                o->take(tid, abandoned);
            }
            result = WAIT_OBJECT_0;
            return true;
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            bool abandoned = false;
            // The lowest signaled index wins, and objects come before input. With two handles, an
            // abandoned second one gives WAIT_ABANDONED_0 + 1, while input gives WAIT_OBJECT_0 +
            // 2.
            if (objects[i]->signaled(tid) && objects[i]->take(tid, abandoned)) {
                result = static_cast<DWORD>((abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
                return true;
            }
        }
        if (input()) {
            result = WAIT_OBJECT_0 + count;
            return true;
        }
        return false;
    };
    for (;;) {
        // Tried before the deadline is looked at, so a timeout of 0 still polls once.
        if (attempt()) return result;
        ULONGLONG now = GetTickCount64();
        if (deadline && *deadline <= now) return WAIT_TIMEOUT;
        // A blocked thread counts as blocked on the clock until its next timer, so the auto clock
        // jumps straight there.
        std::optional<ULONGLONG> until = deadline;
        if (wakeMask & QS_TIMER)
            if (auto due = nextTimerDue(queue, nullptr, 0, 0)) until = until ? std::min(*until, *due) : *due;
        if (until && *until <= now) continue;
        DWORD wait = until ? static_cast<DWORD>(*until - now) : INFINITE;
        ps::clock::WaitSpec spec;
        spec.attempt = attempt;
        // Unlike `attempt`, this only looks: it must not take an object, because taking changes
        // the object's state.
        spec.ready = [&] {
            for (auto& o : objects)
                if (o->signaled(tid)) return true;
            return input();
        };
        if (!local) {
            spec.externalNow = [&] {
                for (auto& o : objects)
                    if (o->awaitsOtherProcess(tid)) return true;
                return false;
            };
        }
        // `attempt` stores its answer in `result` through the capture, so it is filled in when the
        // block succeeds. Otherwise the loop tests the deadline again.
        if (ps::clock::blockUntil(lock, wait, spec)) return result;
    }
}

extern "C" DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                           DWORD wakeMask)
{
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

extern "C" UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || !*name) return ps::fail<UINT>(0, ERROR_INVALID_PARAMETER);
    // The same name gives the same number in every process: derived from the name, not from the order
    // of registration, so processes of one root agree without asking each other.
    std::u16string key = ps::upperCase(ps::wview(name));
    uint32_t hash = 2166136261u;
    for (char16_t c : key) hash = (hash ^ c) * 16777619u;
    // Gives a number from 0xC000 to 0xFFFE. Upper-casing comes first, so "a" and "A" both hash to
    // 0xC40BF6CC, whose remainder 0x708 gives 0xC708.
    return 0xC000 + hash % 0x3FFF;
}

extern "C" BOOL ChangeWindowMessageFilter(UINT message, DWORD action)
{
    // Every receiver checks the sending process's user itself, so there is no filter to change.
    ps::debug::write("ChangeWindowMessageFilter(" + std::to_string(message) + ", " + std::to_string(action) + ")\n");
    return TRUE;
}

extern "C" BOOL ChangeWindowMessageFilterEx(HWND, UINT message, DWORD action, void*)
{
    return ChangeWindowMessageFilter(message, action);
}
