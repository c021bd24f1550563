// Waits: wait-any and wait-all results, argument errors, and time-outs on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>

#include "base/errors.h"
#include "base/handle.h"
#include "clock/time.h"
#include "sync/event.h"
#include "sync/mutex.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace {

// Each test makes its own kernel objects, calls the wait functions and checks both the result code
// and what the wait did to the objects. The first four tests use a time-out of 0 for the waits
// they check, so the state of the objects alone decides the answer. The VirtualWait tests do use
// time-outs, on a clock that jumps forward by itself and starts from the moment below; they
// compare tick counts exactly.
constexpr ps::clock::FileTime kJune17 = 133'631'183'700'000'000ULL;  // 2024-06-17 17:19:30 UTC

// Holds three handles of one reset kind and closes them at the end of the test. The list must give
// exactly three states, since h has no initial values and the destructor closes all three.
struct Events {
    HANDLE h[3];
    Events(BOOL manual, std::initializer_list<BOOL> states)
    {
        int i = 0;
        for (BOOL s : states) h[i++] = CreateEventW(nullptr, manual, s, nullptr);
    }
    ~Events()
    {
        for (HANDLE e : h) CloseHandle(e);
    }
};

DWORD sleepThenSet(LPVOID event)
{
    Sleep(1000);
    SetEvent(static_cast<HANDLE>(event));
    return 0;
}

// Ends while still owning the mutex. The missing ReleaseMutex is the point: it leaves the mutex
// abandoned.
DWORD holdMutexAndEnd(LPVOID mutex) { return WaitForSingleObject(static_cast<HANDLE>(mutex), INFINITE); }

}  // namespace

TEST(WaitForMultipleObjects, WaitAnyGivesTheLowestSignalledIndex)
{
    Events events(FALSE, {FALSE, TRUE, TRUE});
    // These are auto-reset events, so each successful wait uses up the one it reports: index 1
    // first, then 2, then none is left.
    EXPECT_EQ(WaitForMultipleObjects(3, events.h, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events.h, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events.h, FALSE, 0), WAIT_TIMEOUT);
}

TEST(WaitForMultipleObjects, WaitAllTakesEveryObjectOrNone)
{
    Events events(FALSE, {TRUE, FALSE, TRUE});
    EXPECT_EQ(WaitForMultipleObjects(3, events.h, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(events.h[0], 0), WAIT_OBJECT_0);  // not reset by the failed wait-all
    // The single wait above has reset event 0, so it must be set again along with event 1.
    SetEvent(events.h[0]);
    SetEvent(events.h[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events.h, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, events.h, FALSE, 0), WAIT_TIMEOUT);  // all three reset
}

TEST(WaitForMultipleObjects, AbandonedMutexIsReportedWithItsIndex)
{
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, holdMutexAndEnd, mutex, 0, nullptr);
    // A thread's mutexes are abandoned before it counts as finished, so after this wait the mutex
    // is ready for the check.
    WaitForSingleObject(thread, INFINITE);
    HANDLE both[2] = {event, mutex};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_ABANDONED_0 + 1);
    // An abandoned result still hands over ownership, so this thread has to release the mutex.
    ReleaseMutex(mutex);
    for (HANDLE h : {event, mutex, thread}) CloseHandle(h);
}

TEST(WaitForMultipleObjects, RefusesBadCountsAndHandles)
{
    Events events(TRUE, {TRUE, TRUE, TRUE});
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    // Repeating one valid handle leaves the count as the only reason for refusal.
    for (auto& h : many) h = events.h[0];
    HANDLE withClosed[2] = {events.h[0], closed};
    struct Case {
        DWORD count;
        const HANDLE* handles;
        DWORD error;
    } cases[] = {
        {0, events.h, ERROR_INVALID_PARAMETER},
        {MAXIMUM_WAIT_OBJECTS + 1, many, ERROR_INVALID_PARAMETER},
        {2, withClosed, ERROR_INVALID_HANDLE},
        {1, &closed, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so an error left by the row before can't satisfy the check.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, FALSE, 0), WAIT_FAILED) << c.count;
        EXPECT_EQ(GetLastError(), c.error) << c.count;
    }
}

class VirtualWait : public ::testing::Test {
protected:
    void SetUp() override { ps::clock::useVirtual(kJune17, ps::clock::Mode::Auto); }
    // The clock is shared by the process, so later tests need the real one back.
    void TearDown() override { ps::clock::useReal(); }
};

TEST_F(VirtualWait, LongSleepAndUnansweredWaitCostNoWallTime)
{
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ULONGLONG before = GetTickCount64();
    auto wallBefore = std::chrono::steady_clock::now();
    Sleep(15'000);
    EXPECT_EQ(WaitForSingleObject(never, 2'000), WAIT_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - wallBefore, std::chrono::milliseconds(100));
    // 15,000 ms of sleep plus 2,000 ms of timed-out wait must show as exactly 17,000 ticks.
    EXPECT_EQ(GetTickCount64() - before, 17'000u);
    CloseHandle(never);
}

TEST_F(VirtualWait, TimeMovesOnlyAsFarAsTheThreadThatSetsTheEvent)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ULONGLONG before = GetTickCount64();
    HANDLE thread = CreateThread(nullptr, 0, sleepThenSet, event, 0, nullptr);
    // The clock has to stop at the sleeper's 1,000 ms, not run on to this wait's 5,000 ms limit.
    EXPECT_EQ(WaitForSingleObject(event, 5'000), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount64() - before, 1'000u);
    EXPECT_EQ(WaitForSingleObject(thread, 5'000), WAIT_OBJECT_0);
    for (HANDLE h : {event, thread}) CloseHandle(h);
}
