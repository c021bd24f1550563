// FILETIME <-> SYSTEMTIME on dates whose day of week and day count are known, and the platform's refusals.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "clock/time.h"

namespace {

// Checks the calendar conversions against known dates, and the clock setting's parser against good
// and malformed text. One table of time and field pairs serves both directions, so each conversion
// is tested against fixed values and not merely against its inverse. The refusal tests also look
// at the last error.
struct Known {
    ULONGLONG fileTime;
    SYSTEMTIME time;
};

const Known kKnown[] = {
    {0, {1601, 1, 1, 1, 0, 0, 0, 0}},                                 // the epoch was a Monday
    {116'444'736'000'000'000ULL, {1970, 1, 4, 1, 0, 0, 0, 0}},        // the Unix epoch, a Thursday
    {125'962'560'000'000'000ULL, {2000, 2, 2, 29, 0, 0, 0, 0}},       // a leap day of a century year
    {133'631'183'701'230'000ULL, {2024, 6, 1, 17, 17, 19, 30, 123}},  // a Monday afternoon
    {0x7FFF'FFFF'FFFF'FFFFULL, {30828, 9, 4, 14, 2, 48, 5, 477}},     // the last time the platform accepts
};

// Compares field by field, as the C struct has no equality operator. The day of week counts here
// because FileTimeToSystemTime must work it out.
bool sameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay &&
           a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

}  // namespace

TEST(FileTimeToSystemTime, GivesCalendarFieldsAndDayOfWeek)
{
    for (const auto& k : kKnown) {
        SYSTEMTIME st{};
        FILETIME ft = ps::clock::toFILETIME(k.fileTime);
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << k.fileTime;
        EXPECT_TRUE(sameTime(st, k.time)) << k.fileTime << " gave " << st.wYear << "-" << st.wMonth << "-" << st.wDay
                                          << " dow " << st.wDayOfWeek << " " << st.wHour << ":" << st.wMinute << ":"
                                          << st.wSecond << "." << st.wMilliseconds;
    }
}

TEST(SystemTimeToFileTime, RoundTripsAndIgnoresDayOfWeek)
{
    for (const auto& k : kKnown) {
        if (k.time.wYear > 30827) continue;  // a SYSTEMTIME cannot name the last years a FILETIME reaches
        SYSTEMTIME st = k.time;
        // No date in the table is a Saturday, so 6 is wrong for each row and the result must not
        // depend on it.
        st.wDayOfWeek = 6;
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(ps::clock::toFileTime(ft), k.fileTime);
    }
}

TEST(SystemTimeToFileTime, RefusesFieldsOutOfRange)
{
    // Each row breaks one rule. The third number is the day of week, so the second and third rows
    // are 29 February in a common year and 31 April.
    const SYSTEMTIME bad[] = {
        {2023, 13, 0, 1, 0, 0, 0, 0},  {2023, 2, 0, 29, 0, 0, 0, 0}, {2023, 4, 0, 31, 0, 0, 0, 0},
        {2023, 1, 0, 1, 24, 0, 0, 0},  {2023, 1, 0, 1, 0, 60, 0, 0}, {2023, 1, 0, 1, 0, 0, 60, 0},
        {2023, 1, 0, 1, 0, 0, 0, 1000}, {1600, 12, 0, 31, 0, 0, 0, 0}, {2023, 0, 0, 1, 0, 0, 0, 0},
    };
    for (const auto& st : bad) {
        FILETIME ft{};
        // Clears the error left by the row before, which would otherwise satisfy the check below.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(FileTimeToSystemTime, RefusesTimesWithTheTopBitSet)
{
    // One step past the last time in the table above.
    FILETIME ft = ps::clock::toFILETIME(0x8000'0000'0000'0000ULL);
    SYSTEMTIME st{};
    SetLastError(0);
    EXPECT_FALSE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ClockSetting, ReadsVirtualStartModeAndTicks)
{
    auto utc = ps::clock::parseSetting("virtual:2024-06-17T17:19:30.123Z,manual,ticks=42");
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->mode, ps::clock::Mode::Manual);
    // The .123 shows up as 1,230,000 steps of 100 ns at the end of the number.
    EXPECT_EQ(utc->startUtc, 133'631'183'701'230'000ULL);
    EXPECT_EQ(utc->ticks, 42u);

    auto local = ps::clock::parseSetting("virtual:2024-06-17T17:19:30");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->mode, ps::clock::Mode::Auto);
    // Without a Z the stamp is local time, so startUtc depends on the host's zone. Converting it
    // back gives a number that can be written down here.
    EXPECT_EQ(ps::clock::utcToLocal(local->startUtc), 133'631'183'700'000'000ULL);

    EXPECT_EQ(ps::clock::parseSetting("real")->mode, ps::clock::Mode::Real);
}

TEST(ClockSetting, RefusesMalformedText)
{
    // The cases fail at different stages. "Virtual:" misses the prefix, which is case-sensitive; a
    // bare date is shorter than 19 characters; ".12" makes 22 characters where only 19 or 23 will
    // do; "3x" has the right length but is not a number; month 13 and hour 25 fail in
    // SystemTimeToFileTime; "fast" and "ticks=x" fail in the options.
    for (const char* text : {"", "virtual", "virtual:", "virtual:2024-06-17", "virtual:2024-13-17T17:19:30",
                             "virtual:2024-06-17T25:19:30", "virtual:2024-06-17T17:19:30.12",
                             "virtual:2024-06-17T17:19:30,fast", "virtual:2024-06-17T17:19:30,ticks=x",
                             "virtual:1500-06-17T17:19:30", "virtual:2024-06-17T17:19:3x", "Virtual:2024-06-17T17:19:30"})
        EXPECT_FALSE(ps::clock::parseSetting(text)) << text;
}
