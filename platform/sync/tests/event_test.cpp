// Events: reset modes and initial states, one waiter per auto-reset signal, names within the process.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/handle.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"

// Checks which waits an event satisfies in its two reset modes, how names map to events, and which
// errors bad names and handles give. Zero waits look at the state without blocking, but on an
// auto-reset event a successful one also uses up the signal, so the order of the waits matters.
TEST(CreateEvent, ResetModeAndInitialStateDecideWhatZeroWaitsSee)
{
    struct Case {
        BOOL manual, initial;
        DWORD first, second;  // two zero waits in a row
    };
    // Only the auto-reset event that starts signalled differs between the waits: the first takes
    // the signal and the second times out.
    const Case cases[] = {
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const auto& c : cases) {
        HANDLE event = CreateEventW(nullptr, c.manual, c.initial, nullptr);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.first) << c.manual << c.initial;
        EXPECT_EQ(WaitForSingleObject(event, 0), c.second) << c.manual << c.initial;
        // Needed for the manual-reset event that started signalled: its two waits left it set.
        ResetEvent(event);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        SetEvent(event);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        CloseHandle(event);
    }
}

namespace {
DWORD waitOnEvent(LPVOID event) { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); }
}  // namespace

TEST(SetEvent, AutoResetEventReleasesOneWaiterPerSignal)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE threads[2] = {CreateThread(nullptr, 0, waitOnEvent, event, 0, nullptr),
                         CreateThread(nullptr, 0, waitOnEvent, event, 0, nullptr)};
    // Works even if neither thread waits yet: the event stays signalled until one of them takes
    // it.
    SetEvent(event);
    DWORD first = WaitForMultipleObjects(2, threads, FALSE, INFINITE);
    ASSERT_LT(first, 2u);
    // The index of the ended thread is 0 or 1, so 1 - first is the other one, which must still be
    // blocked.
    EXPECT_EQ(WaitForSingleObject(threads[1 - first], 0), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    // Two signals went to two waiters, so none is left over.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(event);
}

TEST(CreateEvent, SameNameGivesTheSameEventWithAlreadyExists)
{
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"Local\\KernelTestEvent");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Asks for auto-reset, unlike the first call, so that the double wait below can show that this
    // argument is ignored for an existing name.
    HANDLE b = CreateEventA(nullptr, FALSE, FALSE, "KernelTestEvent");  // "Local\" is the default namespace
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE global = CreateEventW(nullptr, TRUE, FALSE, u"Global\\KernelTestEvent");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    SetEvent(b);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);  // still manual reset: the first creator decides
    EXPECT_EQ(WaitForSingleObject(global, 0), WAIT_TIMEOUT);
    HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Local\\KernelTestEvent");
    EXPECT_NE(opened, nullptr);
    for (HANDLE h : {a, b, global, opened}) CloseHandle(h);

    SetLastError(0);
    // The name lasts only as long as its handles: with a, b and opened closed, there is nothing
    // left to open.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"KernelTestEvent"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"Local\\a\\b"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(SetEvent, FailsOnAHandleThatIsNotAnEvent)
{
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
    SetLastError(0);
    // The handle is valid but of another kind, so this tests the type check and not the lookup of
    // a closed handle.
    EXPECT_FALSE(SetEvent(thread));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}
