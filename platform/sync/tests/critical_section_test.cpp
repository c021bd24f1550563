// Critical sections and Interlocked counters shared by several threads.
#include <gtest/gtest.h>

#include <vector>

#include "base/handle.h"
#include "sync/critical_section.h"
#include "sync/interlocked.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace {

// Checks that a critical section is recursive for its owner and shuts out other threads, and that
// the Interlocked calls lose no update and return the right value. The thread routines get a
// pointer to one Shared on the test's stack, so a test waits for its threads before it deletes the
// section and returns.
struct Shared {
    CRITICAL_SECTION section;
    long guarded = 0;           // only touched inside the section
    volatile LONG counter = 0;  // only touched through Interlocked calls
};

DWORD work(LPVOID parameter)
{
    auto* shared = static_cast<Shared*>(parameter);
    for (int i = 0; i < 10'000; ++i) {
        EnterCriticalSection(&shared->section);
        EnterCriticalSection(&shared->section);  // recursive: the owner enters again
        ++shared->guarded;
        LeaveCriticalSection(&shared->section);
        LeaveCriticalSection(&shared->section);
        // Done outside the section, so only the atomicity of the call itself keeps this count
        // exact.
        InterlockedIncrement(&shared->counter);
    }
    return 0;
}

// Leaves at once after a successful try, so the exit code tells whether the section was free and
// the thread does not end as its owner.
DWORD tryEnter(LPVOID parameter)
{
    auto* shared = static_cast<Shared*>(parameter);
    BOOL entered = TryEnterCriticalSection(&shared->section);
    if (entered) LeaveCriticalSection(&shared->section);
    return static_cast<DWORD>(entered);
}

DWORD runOne(LPTHREAD_START_ROUTINE routine, Shared* shared)
{
    HANDLE thread = CreateThread(nullptr, 0, routine, shared, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

}  // namespace

TEST(CriticalSection, RecursiveOwnerExcludesOtherThreads)
{
    Shared shared;
    InitializeCriticalSection(&shared.section);
    EnterCriticalSection(&shared.section);
    EXPECT_TRUE(TryEnterCriticalSection(&shared.section));
    EXPECT_EQ(runOne(tryEnter, &shared), static_cast<DWORD>(FALSE));
    LeaveCriticalSection(&shared.section);
    LeaveCriticalSection(&shared.section);
    // Free only now: two entries by this thread needed two leaves.
    EXPECT_EQ(runOne(tryEnter, &shared), static_cast<DWORD>(TRUE));
    DeleteCriticalSection(&shared.section);
}

TEST(CriticalSection, EightThreadsLoseNoUpdate)
{
    Shared shared;
    InitializeCriticalSection(&shared.section);
    std::vector<HANDLE> threads;
    for (int i = 0; i < 8; ++i) threads.push_back(CreateThread(nullptr, 0, work, &shared, 0, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(8, threads.data(), TRUE, INFINITE), WAIT_OBJECT_0);
    // 8 threads times 10'000 rounds; one lost increment would make it smaller.
    EXPECT_EQ(shared.guarded, 80'000);
    EXPECT_EQ(shared.counter, 80'000);
    for (HANDLE t : threads) CloseHandle(t);
    DeleteCriticalSection(&shared.section);
}

TEST(Interlocked, CompareExchangeStoresOnlyOnAMatch)
{
    volatile LONG value = 5;
    // The new value comes before the expected one: 4 does not match 5, so 9 is not stored.
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 4), 5);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 5), 5);
    EXPECT_EQ(value, 9);
    // Returns the value before the addition, 9, and leaves -1; the decrement below returns the
    // value after it, -2.
    EXPECT_EQ(InterlockedExchangeAdd(&value, -10), 9);
    EXPECT_EQ(InterlockedDecrement(&value), -2);
    // All low 32 bits are set, so the increment has to carry into the upper half.
    volatile LONGLONG wide = 0xFFFF'FFFFLL;
    EXPECT_EQ(InterlockedIncrement64(&wide), 0x1'0000'0000LL);
}
