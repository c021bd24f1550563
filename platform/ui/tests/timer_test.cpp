// Timers on the virtual clock: due at whole periods, coalesced while nobody reads the queue, removed by
// KillTimer, and a blocked reader lets the auto clock jump straight to its next timer.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "base/errors.h"
#include "clock/time.h"
#include "ui/message_queue.h"
#include "ui/window.h"
#include "fs/test_root.h"

namespace {

constexpr ps::clock::FileTime kStart = 133'631'183'700'000'000ULL;

// Each test picks the clock mode itself; TearDown restores the real clock even when an ASSERT
// leaves the test early.
class Timers : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root_;
    void TearDown() override { ps::clock::useReal(); }
};


// A timer callback gets no user pointer, so the times it was called with are gathered in a global,
// which the test using it must clear first.
std::vector<DWORD> g_procTimes;
void CALLBACK_timerProc(HWND, UINT, UINT_PTR, DWORD time) { g_procTimes.push_back(time); }

}  // namespace

TEST_F(Timers, MissedPeriodsCoalesceIntoOnePendingMessageThatKillTimerRemoves)
{
    ps::clock::useVirtual(kStart, ps::clock::Mode::Manual);
    // With no window the id passed in is ignored and a new one is returned, so the timers must be
    // told apart and killed by the returned ids.
    UINT_PTR a = SetTimer(nullptr, 0, 1000, nullptr);
    UINT_PTR b = SetTimer(nullptr, 0, 300, nullptr);
    ASSERT_NE(a, b);
    // Five periods of 1000 ms and eighteen of 300 ms pass here without a read, yet each timer may
    // leave only one message.
    ps::clock::advance(5500);
    MSG msg;
    int forA = 0, forB = 0;
    while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        if (msg.wParam == a) ++forA;
        if (msg.wParam == b) ++forB;
        // Also ends the loop if a timer were to give messages without end, since the manual clock
        // stands still here.
        ASSERT_LE(forA + forB, 2) << "more than one message per timer";
    }
    EXPECT_EQ(forA, 1);
    EXPECT_EQ(forB, 1);
    ps::clock::advance(1000);
    // PM_NOREMOVE leaves the message pending, so the last check shows that KillTimer takes away a
    // message already due and not just future ones.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    KillTimer(nullptr, a);
    KillTimer(nullptr, b);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

TEST_F(Timers, DueTimesAreWholePeriodsFromSetTimer)
{
    ps::clock::useVirtual(kStart, ps::clock::Mode::Manual);
    HWND hwnd = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    bool dialogClass = hwnd != nullptr;
    // If the dialog class can't be used here, a plain class of the test's own hosts the timer
    // instead.
    if (!dialogClass) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"TimerHost";
        RegisterClassExW(&wc);
        hwnd = CreateWindowExW(0, u"TimerHost", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    ULONGLONG start = GetTickCount64();
    SetTimer(hwnd, 1, 250, nullptr);
    MSG msg;
    ps::clock::advance(249);
    EXPECT_FALSE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    ps::clock::advance(1);
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    // The message carries the time it was due, counted from SetTimer.
    EXPECT_EQ(msg.time, static_cast<DWORD>(start + 250));
    ps::clock::advance(260);  // now start + 510: due at 500, next at 750
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    // 510 + 239 = 749, one short of 750. Had the period been counted from the late read at 510,
    // the next message would be due only at 760 and the final check would fail.
    ps::clock::advance(239);
    EXPECT_FALSE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    ps::clock::advance(1);
    EXPECT_TRUE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    DestroyWindow(hwnd);
    SetLastError(0);
    EXPECT_FALSE(KillTimer(hwnd, 1));  // the window took its timers with it
}

TEST_F(Timers, ABlockedReaderLetsTheAutoClockJumpToItsTimer)
{
    ps::clock::useVirtual(kStart, ps::clock::Mode::Auto);
    g_procTimes.clear();
    ULONGLONG start = GetTickCount64();
    UINT_PTR id = SetTimer(nullptr, 0, 15'000, CALLBACK_timerProc);
    auto wallBefore = std::chrono::steady_clock::now();
    MSG msg;
    // Nothing else is queued, so this blocks until the timer is due, and the auto clock moves 15 s
    // ahead instead of really waiting.
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    // Dispatching is what calls the callback; GetMessageW alone only hands over the WM_TIMER
    // message.
    DispatchMessageW(&msg);
    EXPECT_LT(std::chrono::steady_clock::now() - wallBefore, std::chrono::milliseconds(100));
    ASSERT_EQ(g_procTimes.size(), 1u);
    // The callback's time is 32 bits wide, so the 64-bit start is cut to the same width before
    // comparing.
    EXPECT_EQ(g_procTimes[0], static_cast<DWORD>(start + 15'000));
    KillTimer(nullptr, id);
}

TEST_F(Timers, PeriodsBelowTenMillisecondsAreRaised)
{
    ps::clock::useVirtual(kStart, ps::clock::Mode::Manual);
    // A period of 1 ms is treated as 10: nothing is due after 9 ms, and the message is there after
    // one more.
    UINT_PTR id = SetTimer(nullptr, 0, 1, nullptr);
    ps::clock::advance(9);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    ps::clock::advance(1);
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    KillTimer(nullptr, id);
}
