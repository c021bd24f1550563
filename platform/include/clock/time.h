// The process clock: tick counts, wall time, time conversions, Sleep, and the switch to a virtual clock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/records.h"
#include "base/types.h"

extern "C" {
DWORD GetTickCount();      // milliseconds, wraps after 49.7 days like the platform's
ULONGLONG GetTickCount64();
void GetSystemTime(LPSYSTEMTIME time);  // UTC, with day of week and milliseconds
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTimeAsFileTime(LPFILETIME time);
// FALSE with ERROR_INVALID_PARAMETER for a time past the year 30827 or a SYSTEMTIME field out of range.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
void Sleep(DWORD milliseconds);
}

namespace ps::clock {

// Real: the host's clocks. Manual: virtual time moves only by advance(). Auto: virtual time also jumps
// to the earliest deadline whenever every thread that uses the clock is blocked on it.
enum class Mode { Real, Manual, Auto };

// 100-ns intervals since 1601-01-01 UTC, the FILETIME scale.
using FileTime = ULONGLONG;

FileTime toFileTime(const FILETIME& time);
FILETIME toFILETIME(FileTime time);

// Switches the process to a virtual clock whose wall time starts at `startUtc` and whose tick count
// starts at `ticks`. Switch while no thread is waiting with a time-out.
void useVirtual(FileTime startUtc, Mode mode = Mode::Manual, ULONGLONG ticks = 3'600'000);
void useReal();
Mode mode();

// Moves virtual time forward (waits and timers that fall due wake); no effect on the real clock.
void advance(ULONGLONG milliseconds);

// Reads a PRINTSUITE_CLOCK value: "real", or "virtual:YYYY-MM-DDTHH:MM:SS[.mmm][Z]" (local time unless
// "Z") followed by optional ",manual" or ",auto" (the default) and ",ticks=N". nullopt when malformed.
struct Setting {
    Mode mode = Mode::Real;
    FileTime startUtc = 0;
    ULONGLONG ticks = 3'600'000;
};
std::optional<Setting> parseSetting(std::string_view text);
bool applySetting(std::string_view text);

// The PRINTSUITE_CLOCK value that gives a started process this process's clock as it is now ("" when
// the clock is real): a child continues from the parent's current virtual time.
std::string inheritableSetting();

// Local time of a UTC time through the host's time zone, and back.
FileTime utcToLocal(FileTime utc);
FileTime localToUtc(FileTime local);

}  // namespace ps::clock
