// Dates and times as the user's locale writes them: GetDateFormatW and GetTimeFormatW over the clock.
#pragma once

#include "base/records.h"
#include "base/types.h"

inline constexpr DWORD DATE_SHORTDATE = 0x00000001;
inline constexpr DWORD DATE_LONGDATE = 0x00000002;
inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
inline constexpr DWORD TIME_NOSECONDS = 0x00000002;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;

extern "C" {
// The date (null: today on the clock) in `format` (pictures d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy,
// yyyy and 'quoted' text), or without one in the user's short date: PRINTSUITE_LOCALE's "shortdate",
// else "yyyy-MM-dd". Length with the terminator; cchDate 0 asks for it; a short buffer fails with
// ERROR_INSUFFICIENT_BUFFER, a bad date with ERROR_INVALID_PARAMETER.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR dateStr, int cchDate);
// The time (null: now on the clock) in `format` (h, hh, H, HH, m, mm, s, ss, t, tt), or "HH:mm:ss".
// TIME_FORCE24HOURFORMAT writes h and hh as H and HH and drops the markers.
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR timeStr, int cchTime);
}
