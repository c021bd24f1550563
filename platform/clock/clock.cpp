// The process clock: real or virtual time, the tick count and wall time read from it, and its setting.
#include <time.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/debug.h"
#include "clock_state.h"

namespace ps::clock {

namespace {

// Keeps the process clock, which either follows the host or runs on a virtual tick count. Virtual
// wall time is not stored as it moves: it is derived from the ticks passed since a base pair of
// tick and wall time. The setting comes from an environment variable when the state is first used,
// or later from a call, and can be written back as text for another process to continue from.
// Changes are made under the state's lock and then wake the blocked threads, which look at the
// clock again. Mode and tick count are atomic, so the tick calls read them without the lock.
constexpr FileTime kUnixEpochAsFileTime = 116'444'736'000'000'000ULL;  // 1970-01-01 in 100-ns since 1601
constexpr FileTime kPerMillisecond = 10'000;
constexpr FileTime kPerSecond = 10'000'000;

// Call with the lock held, as the two base fields are not atomic. With a base of 1000 and ticks at
// 1250, the result is the start plus 250 * 10,000 steps.
FileTime virtualWall(const detail::State& s, ULONGLONG ticks)
{
    return s.virtualWallAtBase + (ticks - s.virtualTicksBase) * kPerMillisecond;
}

std::optional<FileTime> utcFromTm(std::tm tm, bool isLocal)
{
    // localToUtc passes fields from gmtime_r, which sets this to 0, and mktime would take that as
    // standard time. With -1 it works out for itself whether daylight saving applies. The tm is a
    // copy because mktime rewrites it.
    tm.tm_isdst = -1;
    time_t t = isLocal ? ::mktime(&tm) : ::timegm(&tm);
    // -1 is mktime's error value but also the valid time one second before the Unix epoch, so 31
    // December 1969 is let through.
    if (t == static_cast<time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31)) return std::nullopt;
    if (t < -11'644'473'600LL) return std::nullopt;  // before 1601
    return kUnixEpochAsFileTime + static_cast<FileTime>(t) * kPerSecond;
}

}  // namespace

namespace detail {

State::State()
{
    const char* setting = std::getenv("PRINTSUITE_CLOCK");
    if (!setting || !*setting) return;
    // parseSetting must not call state(): this constructor runs while the static in state() is
    // still being initialised, and entering that again is undefined.
    auto parsed = parseSetting(setting);
    if (!parsed) {
        debug::write("clock: PRINTSUITE_CLOCK \"" + std::string(setting) + "\" is not understood; using the real clock\n");
        return;
    }
    if (parsed->mode == Mode::Real) return;
    virtualTicksBase = parsed->ticks;
    virtualTicks = parsed->ticks;
    virtualWallAtBase = parsed->startUtc;
    mode = parsed->mode;
}

State& state()
{
    static auto* s = new State;  // never destroyed: threads may still wait while the process exits
    return *s;
}

ULONGLONG realTicks()
{
    // The monotonic clock does not jump when the host's date is set. 1234 s and 567,890,123 ns
    // give 1,234,567 ticks.
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1'000'000;
}

FileTime realWallTime()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpochAsFileTime + static_cast<FileTime>(ts.tv_sec) * kPerSecond + static_cast<FileTime>(ts.tv_nsec) / 100;
}

}  // namespace detail

FileTime toFileTime(const FILETIME& time)
{
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (static_cast<FileTime>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME toFILETIME(FileTime time)
{
    return FILETIME{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
}

// Starts virtual time at the given tick and wall time; Mode::Real ignores both and acts like
// useReal.
void useVirtual(FileTime startUtc, Mode mode, ULONGLONG ticks)
{
    auto& s = detail::state();
    std::lock_guard guard(s.lock);
    if (mode == Mode::Real) {
        s.mode = Mode::Real;
    } else {
        // Without this count, other threads asleep on the clock could make up all its users, and
        // auto mode would jump while this thread is still running.
        detail::registerCurrentThread(s);  // the thread that drives virtual time uses the clock
        s.virtualTicksBase = ticks;
        s.virtualTicks = ticks;
        s.virtualWallAtBase = startUtc;
        // Set after the ticks: a reader without the lock that sees the clock leave real mode then
        // also sees the new tick count.
        s.mode = mode;
        detail::jumpIfAllBlocked(s);
    }
    s.changed.notify_all();
}

void useReal()
{
    auto& s = detail::state();
    std::lock_guard guard(s.lock);
    s.mode = Mode::Real;
    s.changed.notify_all();
}

Mode mode() { return detail::state().mode; }

// Does nothing on the real clock. Woken threads compare their deadlines with the new tick count,
// and those not yet due block again.
void advance(ULONGLONG milliseconds)
{
    auto& s = detail::state();
    std::lock_guard guard(s.lock);
    if (s.mode == Mode::Real) return;
    s.virtualTicks += milliseconds;
    s.changed.notify_all();
}

// Reads "real" or "virtual:" with a time stamp and options, and gives nullopt for anything else
// without touching the clock. "virtual:2024-06-17T17:19:30.123Z,manual,ticks=42" splits at the
// first comma into the stamp and ",manual,ticks=42". A stamp without Z is local time.
std::optional<Setting> parseSetting(std::string_view text)
{
    Setting setting;
    if (text == "real") return setting;
    constexpr std::string_view prefix = "virtual:";
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    text.remove_prefix(prefix.size());
    setting.mode = Mode::Auto;

    std::string_view stamp = text.substr(0, text.find(','));
    std::string_view options = text.substr(stamp.size());
    bool isLocal = true;
    if (!stamp.empty() && (stamp.back() == 'Z' || stamp.back() == 'z')) {
        isLocal = false;
        stamp.remove_suffix(1);
    }
    // YYYY-MM-DDTHH:MM:SS, then an optional .mmm
    auto number = [&stamp](size_t at, size_t digits, int& out) {
        if (stamp.size() < at + digits) return false;
        auto first = stamp.data() + at;
        auto [end, ec] = std::from_chars(first, first + digits, out);
        // from_chars stops quietly at a character that is not a digit, so the end is compared too:
        // "3x" reads 3 but is refused.
        return ec == std::errc() && end == first + digits;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    // The length is checked first, which keeps the fixed positions after it in range.
    if (stamp.size() < 19 || stamp[4] != '-' || stamp[7] != '-' || (stamp[10] != 'T' && stamp[10] != ' ') ||
        stamp[13] != ':' || stamp[16] != ':')
        return std::nullopt;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second))
        return std::nullopt;
    if (stamp.size() > 19) {
        if (stamp.size() != 23 || stamp[19] != '.' || !number(20, 3, millis)) return std::nullopt;
    }
    SYSTEMTIME st{static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day),
                  static_cast<WORD>(hour), static_cast<WORD>(minute), static_cast<WORD>(second),
                  static_cast<WORD>(millis)};
    FILETIME asWritten{};
    // Ranges such as month 13 or hour 25 are left to SystemTimeToFileTime to refuse.
    if (year < 1601 || !SystemTimeToFileTime(&st, &asWritten)) return std::nullopt;
    setting.startUtc = isLocal ? localToUtc(toFileTime(asWritten)) : toFileTime(asWritten);

    // Each pass starts at a comma. A later option overrides an earlier one, and a trailing comma
    // leaves an empty option, which is refused.
    while (!options.empty()) {
        options.remove_prefix(1);  // the ','
        std::string_view option = options.substr(0, options.find(','));
        options.remove_prefix(option.size());
        if (option == "manual") {
            setting.mode = Mode::Manual;
        } else if (option == "auto") {
            setting.mode = Mode::Auto;
        } else if (option.substr(0, 6) == "ticks=") {
            auto digits = option.substr(6);
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), setting.ticks);
            if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return setting;
}

// Parses fully before changing anything, so refused text leaves the clock as it was.
bool applySetting(std::string_view text)
{
    auto setting = parseSetting(text);
    if (!setting) return false;
    if (setting->mode == Mode::Real)
        useReal();
    else
        useVirtual(setting->startUtc, setting->mode, setting->ticks);
    return true;
}

// Empty on the real clock. A manual clock started at 17:19:30 with tick 77 and advanced by 1500
// gives "virtual:2024-06-17T17:19:31.500Z,manual,ticks=1577". The stamp is UTC, so the reader's
// time zone plays no part.
std::string inheritableSetting()
{
    auto& s = detail::state();
    std::lock_guard guard(s.lock);
    if (s.mode == Mode::Real) return {};
    ULONGLONG ticks = s.virtualTicks;
    SYSTEMTIME st{};
    FILETIME wall = toFILETIME(virtualWall(s, ticks));
    FileTimeToSystemTime(&wall, &st);
    char text[96];
    std::snprintf(text, sizeof text, "virtual:%04u-%02u-%02uT%02u:%02u:%02u.%03uZ,%s,ticks=%llu", st.wYear, st.wMonth,
                  st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds,
                  s.mode == Mode::Manual ? "manual" : "auto", static_cast<unsigned long long>(ticks));
    return text;
}

// Adds the zone offset in force at that moment, daylight saving included; if the host cannot
// convert the time, it comes back unchanged.
FileTime utcToLocal(FileTime utc)
{
    time_t t = static_cast<time_t>((static_cast<LONGLONG>(utc) - static_cast<LONGLONG>(kUnixEpochAsFileTime)) /
                                   static_cast<LONGLONG>(kPerSecond));
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return utc;
    return static_cast<FileTime>(static_cast<LONGLONG>(utc) + static_cast<LONGLONG>(tm.tm_gmtoff) * kPerSecond);
}

FileTime localToUtc(FileTime local)
{
    // Only whole seconds go through the calendar functions; the rest is added back at the end.
    LONGLONG seconds = (static_cast<LONGLONG>(local) - static_cast<LONGLONG>(kUnixEpochAsFileTime)) /
                       static_cast<LONGLONG>(kPerSecond);
    time_t asUtc = static_cast<time_t>(seconds);
    std::tm tm{};
    if (!::gmtime_r(&asUtc, &tm)) return local;
    // In a zone two hours ahead, local 12:00 is first split as if it were UTC, and mktime then
    // reads 12:00 as local and gives 10:00 UTC.
    auto utc = utcFromTm(tm, true);  // read the same fields as local time
    if (!utc) return local;
    return *utc + static_cast<FileTime>(static_cast<LONGLONG>(local) - static_cast<LONGLONG>(kUnixEpochAsFileTime) -
                                        seconds * static_cast<LONGLONG>(kPerSecond));
}

}  // namespace ps::clock

using ps::clock::detail::state;

extern "C" ULONGLONG GetTickCount64()
{
    auto& s = state();
    return s.mode == ps::clock::Mode::Real ? ps::clock::detail::realTicks() : s.virtualTicks.load();
}

// Keeps the low 32 bits, so the count returns to 0 after 2^32 ms, about 49.7 days.
extern "C" DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

extern "C" void GetSystemTimeAsFileTime(LPFILETIME time)
{
    if (!time) return;
    auto& s = state();
    ps::clock::FileTime now;
    if (s.mode == ps::clock::Mode::Real) {
        now = ps::clock::detail::realWallTime();
    } else {
        // The tick count and both base fields must come from one setting; useVirtual replaces all
        // three under this lock.
        std::lock_guard guard(s.lock);
        now = s.virtualWallAtBase + (s.virtualTicks - s.virtualTicksBase) * 10'000;
    }
    *time = ps::clock::toFILETIME(now);
}

extern "C" void GetSystemTime(LPSYSTEMTIME time)
{
    if (!time) return;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    FileTimeToSystemTime(&now, time);
}

extern "C" void GetLocalTime(LPSYSTEMTIME time)
{
    if (!time) return;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // Shifts the one UTC reading, then splits it into fields, so date and time belong to the same
    // instant.
    FILETIME local = ps::clock::toFILETIME(ps::clock::utcToLocal(ps::clock::toFileTime(now)));
    FileTimeToSystemTime(&local, time);
}
