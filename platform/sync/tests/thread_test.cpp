// Threads: suspended start, exit codes, distinct ids, accepted priorities.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace {

// Checks the life of a thread from suspended start to exit code, its ids, and the flags and
// priority it remembers. Threads report through their exit code, through g_ran or through an
// IdProbe that must outlive them. g_ran is not set back to 0, so the test that expects 0 has to
// come before any other that lets markAndReturn run.
std::atomic<int> g_ran{0};

DWORD markAndReturn(LPVOID parameter)
{
    g_ran = 1;
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

struct IdProbe {
    HANDLE go;
    DWORD seen = 0;
};

// Stays alive until the event is set, so that all the ids are in use at once and none can be
// handed out again.
DWORD recordIdThenWait(LPVOID parameter)
{
    auto* probe = static_cast<IdProbe*>(parameter);
    probe->seen = GetCurrentThreadId();
    WaitForSingleObject(probe->go, INFINITE);
    return 0;
}

}  // namespace

TEST(CreateThread, SuspendedThreadRunsOnlyAfterResumeAndReportsItsExitCode)
{
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, markAndReturn, reinterpret_cast<LPVOID>(uintptr_t{42}), CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(g_ran, 0);

    // The result is the suspend count before the call: 1 for a thread created suspended, and 0
    // below, once it has ended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(g_ran, 1);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(ResumeThread(thread), 0u);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(CreateThread, LiveThreadsHaveDistinctIdsMatchingTheReportedOnes)
{
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Sized before any thread starts and not grown later, because each thread keeps a pointer to
    // its element.
    std::vector<IdProbe> probes(8, IdProbe{go});
    std::vector<HANDLE> threads;
    std::vector<DWORD> ids;
    for (auto& probe : probes) {
        DWORD id = 0;
        // The event is manual-reset, so one SetEvent later frees all eight threads.
        threads.push_back(CreateThread(nullptr, 64 * 1024, recordIdThenWait, &probe, 0, &id));
        ids.push_back(id);
    }
    std::set<DWORD> distinct(ids.begin(), ids.end());
    distinct.insert(GetCurrentThreadId());
    // Eight new threads and the calling one make nine ids; a duplicate would shrink the set.
    EXPECT_EQ(distinct.size(), probes.size() + 1);
    SetEvent(go);
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE), WAIT_OBJECT_0);
    // The probes are read only after all threads have ended, so no write to them can still be
    // under way.
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(probes[i].seen, ids[i]);
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(go);
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(SetThreadExecutionState, ReturnsThePreviousFlags)
{
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED), 0u);
    // Returns what the first call set; having only ES_CONTINUOUS, it also drops the system flag,
    // as the third call shows.
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), 0u);
}

TEST(SetThreadPriority, IsAcceptedAndRemembered)
{
    // Suspended, so that the thread cannot end before its priority is set and read back.
    HANDLE thread = CreateThread(nullptr, 0, markAndReturn, nullptr, CREATE_SUSPENDED, nullptr);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
    ResumeThread(thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    SetLastError(0);
    // The handle was closed above, so the value no longer names a thread and the call must fail.
    EXPECT_FALSE(SetThreadPriority(thread, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
