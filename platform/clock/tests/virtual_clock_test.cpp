// The virtual clock: sleeps cost no wall time in auto mode, the tick count wraps, timers fire on time.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "clock/time.h"
#include "clock/timer.h"

namespace {

// Drives the process clock through its virtual modes and checks the tick count, wall time, sleeps
// and timers against exact numbers. Each virtual test sets its own start, so the expected values
// follow from that start and the time slept or advanced. The last test uses no fixture and waits
// for a timer to fire.
constexpr ps::clock::FileTime kJune17 = 133'631'183'700'000'000ULL;  // 2024-06-17 17:19:30 UTC

class VirtualClock : public ::testing::Test {
protected:
    // The clock is shared by the whole process, so a virtual mode left on would leak into the next
    // test.
    void TearDown() override { ps::clock::useReal(); }
};

}  // namespace

TEST_F(VirtualClock, LongSleepReturnsAtOnceWithTimeMovedByExactlyTheSleep)
{
    ps::clock::useVirtual(kJune17, ps::clock::Mode::Auto);
    ULONGLONG before = GetTickCount64();
    auto wallBefore = std::chrono::steady_clock::now();
    // With every clock user blocked, auto mode moves the ticks straight to this sleep's deadline,
    // before + 15,000.
    Sleep(15'000);
    EXPECT_LT(std::chrono::steady_clock::now() - wallBefore, std::chrono::milliseconds(100));
    EXPECT_EQ(GetTickCount64() - before, 15'000u);

    SYSTEMTIME st{};
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wDayOfWeek, 1);
    EXPECT_EQ(st.wHour, 17);
    EXPECT_EQ(st.wMinute, 19);
    // The start is 17:19:30, and 15 s later is 17:19:45.
    EXPECT_EQ(st.wSecond, 45);
}

TEST_F(VirtualClock, TickCountWrapsWhileTheLongCountGoesOn)
{
    // Starts 500 ms below the 32-bit limit, so a sleep of 1000 passes it and leaves 499 in the low
    // half.
    ps::clock::useVirtual(kJune17, ps::clock::Mode::Auto, 0xFFFF'FFFFULL - 500);
    EXPECT_EQ(GetTickCount(), 0xFFFF'FFFFu - 500);
    Sleep(1000);
    EXPECT_EQ(GetTickCount(), 499u);
    EXPECT_EQ(GetTickCount64(), 0x1'0000'0000ULL + 499);
}

TEST_F(VirtualClock, ManualTimeMovesOnlyWhenAdvanced)
{
    ps::clock::useVirtual(kJune17, ps::clock::Mode::Manual, 1000);
    EXPECT_EQ(GetTickCount(), 1000u);
    ps::clock::advance(250);
    EXPECT_EQ(GetTickCount(), 1250u);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    EXPECT_EQ(ps::clock::toFileTime(now), kJune17 + 250 * 10'000);
}

TEST_F(VirtualClock, SettingHandedToAChildContinuesFromNow)
{
    ps::clock::useVirtual(kJune17, ps::clock::Mode::Manual, 77);
    ps::clock::advance(1'500);
    auto setting = ps::clock::parseSetting(ps::clock::inheritableSetting());
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->mode, ps::clock::Mode::Manual);
    EXPECT_EQ(setting->ticks, 1'577u);
    // Wall time and ticks both move by the 1,500 ms advanced, each from its own start.
    EXPECT_EQ(setting->startUtc, kJune17 + 1'500 * 10'000);
    ps::clock::useReal();
    EXPECT_EQ(ps::clock::inheritableSetting(), "");
}

TEST_F(VirtualClock, PeriodicAndOneShotTimersFireAtTheirTicks)
{
    ps::clock::useVirtual(kJune17, ps::clock::Mode::Auto, 0);
    std::vector<ULONGLONG> periodic, oneShot;  // written on the timer thread while this thread sleeps
    UINT_PTR every300 = ps::clock::startTimer(300, 300, [&] { periodic.push_back(GetTickCount64()); });
    ps::clock::startTimer(500, 0, [&] { oneShot.push_back(GetTickCount64()); });
    Sleep(1000);
    EXPECT_TRUE(ps::clock::stopTimer(every300));
    // Runs on to tick 2000, where a timer still going would have added 1200, 1500 and 1800.
    Sleep(1000);
    EXPECT_EQ(periodic, (std::vector<ULONGLONG>{300, 600, 900}));
    EXPECT_EQ(oneShot, (std::vector<ULONGLONG>{500}));
    EXPECT_FALSE(ps::clock::stopTimer(every300));
}

TEST(RealClock, OneShotTimerFiresOnce)
{
    std::promise<void> fired;
    int calls = 0;
    ps::clock::startTimer(5, 0, [&] {
        ++calls;
        fired.set_value();
    });
    fired.get_future().wait();
    // Leaves time for a wrong second firing after another 5 ms to show up in the count.
    Sleep(20);
    EXPECT_EQ(calls, 1);
}
