// FILETIME <-> SYSTEMTIME: the proleptic Gregorian calendar counted in 100-ns steps from 1601-01-01.
#include <chrono>

#include "base/errors.h"
#include "clock/time.h"

namespace {

using namespace std::chrono;

// Converts between a count of 100-ns steps and calendar fields by splitting the count into whole
// days and a time within the day. The chrono calendar handles the days, plain arithmetic the rest.
// Both calls check their input first and write the output only on success.
constexpr ULONGLONG kPerMillisecond = 10'000;
constexpr ULONGLONG kPerDay = 864'000'000'000ULL;
const sys_days kFileTimeEpoch = sys_days(year(1601) / January / 1);

// The platform refuses times whose top bit is set; SYSTEMTIME years end at 30827.
constexpr ULONGLONG kLargestFileTime = 0x7FFF'FFFF'FFFF'FFFFULL;

}  // namespace

extern "C" BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    if (!fileTime || !systemTime) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    ULONGLONG t = ps::clock::toFileTime(*fileTime);
    if (t > kLargestFileTime) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);

    // The check above limits the count to 10,675,199 days, which fits an int.
    sys_days day = kFileTimeEpoch + days(static_cast<int>(t / kPerDay));
    ULONGLONG inDay = t % kPerDay;
    year_month_day date(day);
    systemTime->wYear = static_cast<WORD>(static_cast<int>(date.year()));
    systemTime->wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    systemTime->wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    // c_encoding counts from Sunday as 0, the same as wDayOfWeek.
    systemTime->wDayOfWeek = static_cast<WORD>(weekday(day).c_encoding());
    // Steps below a millisecond are dropped, as SYSTEMTIME has no field for them.
    ULONGLONG ms = inDay / kPerMillisecond;
    systemTime->wMilliseconds = static_cast<WORD>(ms % 1000);
    systemTime->wSecond = static_cast<WORD>(ms / 1000 % 60);
    systemTime->wMinute = static_cast<WORD>(ms / 60'000 % 60);
    systemTime->wHour = static_cast<WORD>(ms / 3'600'000);
    return TRUE;
}

extern "C" BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime)
{
    if (!systemTime || !fileTime) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    const SYSTEMTIME& st = *systemTime;
    year_month_day date{year(st.wYear), month(st.wMonth), day(st.wDay)};
    // The day of week is ignored, as on the platform; every other field must be in range.
    if (st.wYear < 1601 || st.wYear > 30827 || !date.ok() || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999)
        return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // Only a valid date from 1601 on gets here, so the difference is never negative and the cast
    // keeps its value.
    auto dayNumber = static_cast<ULONGLONG>((sys_days(date) - kFileTimeEpoch).count());
    // 17:19:30.123 gives 62,370,123 ms.
    ULONGLONG ms = ((st.wHour * 60ULL + st.wMinute) * 60 + st.wSecond) * 1000 + st.wMilliseconds;
    *fileTime = ps::clock::toFILETIME(dayNumber * kPerDay + ms * kPerMillisecond);
    return TRUE;
}
