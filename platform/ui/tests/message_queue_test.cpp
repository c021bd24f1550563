// Message queues: retrieval order, sends between threads (and the sends a waiting sender runs), quit
// handling and thread messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "clock/time.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"
#include "fs/test_root.h"

namespace {

// Each test drives real window procedures and queues, then checks return values, last-error codes
// or the log of messages. Windows of one shared class record each message from WM_USER up,
// together with the thread that ran the procedure, in a global log that the fixture empties before
// each test. A window belongs to the thread that creates it, so tests needing a second queue
// create the window inside a worker. The worker announces the window through an event, and is
// joined before the test ends.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    DWORD tid;
};
std::vector<Seen> g_log;  // written only by the window's own thread in these tests

// Answers twice wParam, so a sender can tell a handled message from the plain 0 of a failed send.
// Messages below WM_USER go to DefWindowProcW unlogged, which keeps creation and painting out of
// the expected sequences.
LRESULT CALLBACK_logging(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER) {
        // Logged before the nested send below, so WM_USER+9 stands ahead of the WM_USER+10 it
        // causes.
        g_log.push_back({hwnd, message, wParam, GetCurrentThreadId()});
        // Message WM_USER+9 sends back to the window named in wParam while its sender waits.
        if (message == WM_USER + 9) return SendMessageW(reinterpret_cast<HWND>(wParam), WM_USER + 10, 0, 0) + 1;
        return static_cast<LRESULT>(wParam) * 2;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

ATOM registerLogging()
{
    // The static initialiser runs once per process, even when a worker and the main thread both
    // arrive here. A second RegisterClassExW for the same name would fail.
    static ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = CALLBACK_logging;
        wc.lpszClassName = u"QueueTestWindow";
        return RegisterClassExW(&wc);
    }();
    return atom;
}

HWND makeWindow(LPCWSTR title = u"queue test")
{
    registerLogging();
    return CreateWindowExW(0, u"QueueTestWindow", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
}

void drain()
{
    // A null window filter takes thread messages as well as those of any window of this thread.
    // PeekMessageW returns at once on an empty queue, where GetMessageW would block.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class MessageQueue : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root_;
    void SetUp() override { g_log.clear(); }
};

}  // namespace

TEST_F(MessageQueue, PostedMessagesComeInOrderAndQuitAfterThem)
{
    HWND hwnd = makeWindow();
    ASSERT_NE(hwnd, nullptr);
    PostMessageW(hwnd, WM_USER + 1, 1, 0);
    // Quit is asked for between the two posts, yet it is reported only when no posted message is
    // left, so WM_USER+2 still arrives before it.
    PostQuitMessage(7);
    PostMessageW(hwnd, WM_USER + 2, 2, 0);
    MSG msg;
    std::vector<UINT> order;
    // GetMessageW returns 0 for WM_QUIT but still fills msg, which is why the exit code 7 can be
    // read from wParam after the loop.
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        order.push_back(msg.message);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    // WM_PAINT of the freshly shown window does not come first: posted messages do.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], WM_USER + 1);
    EXPECT_EQ(order[1], WM_USER + 2);
    DestroyWindow(hwnd);
}

TEST_F(MessageQueue, PeekFiltersByRangeAndNoRemoveLeavesTheMessage)
{
    HWND hwnd = makeWindow();
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    PostMessageW(hwnd, WM_USER + 5, 0, 0);
    MSG msg;
    // The range skips WM_USER+1 although it was posted first. PM_NOREMOVE leaves WM_USER+5 for the
    // next call to take, and the call after that finds nothing.
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_USER + 5, WM_USER + 5, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5);
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, hwnd, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_USER, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    DestroyWindow(hwnd);
    drain();
}

TEST_F(MessageQueue, PostingToAThreadWithoutQueueFailsWith1444AndToNoWindowWith1400)
{
    std::atomic<DWORD> idle{0};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        // The worker only publishes its id and spins. It calls no message function, so the id
        // names a live thread that has no queue.
        idle = GetCurrentThreadId();
        while (!stop) std::this_thread::yield();
    });
    while (!idle) std::this_thread::yield();
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(idle, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    stop = true;
    worker.join();

    HWND hwnd = makeWindow();
    DestroyWindow(hwnd);
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // With wParam 0 the procedure would also answer 0, so the last error is what marks the send as
    // refused.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MessageQueue, SendToAnotherThreadRunsThereAndAWaitingSenderAnswersSendsBack)
{
    HWND mine = makeWindow(u"main");
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> theirs{nullptr};
    DWORD workerTid = 0;
    std::thread worker([&] {
        // A plain variable is enough here: it is written before SetEvent and read by the main
        // thread only after the wait.
        workerTid = GetCurrentThreadId();
        theirs = makeWindow(u"worker");
        SetEvent(ready);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
        DestroyWindow(theirs);
    });
    WaitForSingleObject(ready, INFINITE);
    // The worker runs WM_USER+9, which sends WM_USER+10 back to this thread while this thread waits.
    LRESULT answer = SendMessageW(theirs, WM_USER + 9, reinterpret_cast<WPARAM>(mine), 0);
    // WM_USER+10 carries wParam 0 and answers 0 * 2 = 0; WM_USER+9 adds 1, so the outer send
    // yields 1.
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].message, WM_USER + 9u);
    EXPECT_EQ(g_log[0].tid, workerTid);
    EXPECT_EQ(g_log[1].message, WM_USER + 10u);
    EXPECT_EQ(g_log[1].tid, GetCurrentThreadId());
    PostThreadMessageW(workerTid, WM_QUIT, 0, 0);
    PostMessageW(theirs, WM_CLOSE, 0, 0);
    worker.join();
    CloseHandle(ready);
    DestroyWindow(mine);
}

TEST_F(MessageQueue, SendToAThreadThatEndsAnswersZero)
{
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> theirs{nullptr};
    std::thread worker([&] {
        theirs = makeWindow(u"short-lived");
        SetEvent(ready);
        // Ends without ever reading its queue.
        WaitForSingleObject(release, INFINITE);
    });
    WaitForSingleObject(ready, INFINITE);
    std::thread releaser([&] {
        // The pause gives the main thread time to be waiting inside SendMessageW before the worker
        // is let go.
        Sleep(20);
        SetEvent(release);
    });
    // A procedure that ran would have answered 21 * 2 = 42.
    EXPECT_EQ(SendMessageW(theirs, WM_USER + 1, 21, 0), 0);
    EXPECT_FALSE(IsWindow(theirs));
    releaser.join();
    worker.join();
    CloseHandle(ready);
    CloseHandle(release);
}

TEST_F(MessageQueue, SentMessagesOvertakeEarlierPosts)
{
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> theirs{nullptr};
    DWORD workerTid = 0;
    std::vector<UINT> order;
    std::thread worker([&] {
        workerTid = GetCurrentThreadId();
        theirs = makeWindow(u"order");
        SetEvent(ready);
        // The queue holds the post and the send before the loop looks at it, however the threads
        // are scheduled.
        const DWORD both = QS_POSTMESSAGE | QS_SENDMESSAGE;
        // The 5000 tries of about 1 ms put a bound on the wait, so a message that never comes
        // leads to a failed check and not to an endless loop here.
        for (int i = 0; i < 5000 && (LOWORD(GetQueueStatus(both)) & both) != both; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
        for (auto& s : g_log) order.push_back(s.message);
        DestroyWindow(theirs);
    });
    WaitForSingleObject(ready, INFINITE);
    PostMessageW(theirs, WM_USER + 1, 0, 0);
    SendMessageW(theirs, WM_USER + 2, 0, 0);
    // SendMessageW has returned by now, so WM_USER+2 is already logged. The earlier post is still
    // ahead of this quit in the queue and is dispatched before the loop ends.
    PostThreadMessageW(workerTid, WM_QUIT, 0, 0);
    worker.join();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], WM_USER + 2);
    EXPECT_EQ(order[1], WM_USER + 1);
    CloseHandle(ready);
}

TEST_F(MessageQueue, MsgWaitReturnsForInputOrForTheHandle)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 3, 0, 0);
    // Input is reported as the index just past the handles: with one handle that is WAIT_OBJECT_0
    // + 1. The timeout of 0 makes each of these calls a poll.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    drain();
    SetEvent(event);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    // A manual-reset event stays signalled after a successful wait, so without this the last poll
    // could not time out.
    ResetEvent(event);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}
