// The StringCch/StringCb family: bounded copies, appends and formats that always terminate.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "base/errors.h"
#include "base/types.h"

// The largest buffer these calls accept, in characters.
inline constexpr size_t STRSAFE_MAX_CCH = 2147483647;

// Every call returns S_OK, STRSAFE_E_INSUFFICIENT_BUFFER (the result was cut to fit and terminated)
// or STRSAFE_E_INVALID_PARAMETER (a zero or oversized buffer, a null destination, or a destination
// that an append finds unterminated; nothing is written then). A null source counts as "".
extern "C" {
HRESULT StringCchLengthW(LPCWSTR s, size_t max, size_t* length);
HRESULT StringCchCopyW(LPWSTR dst, size_t cch, LPCWSTR src);
HRESULT StringCchCopyNW(LPWSTR dst, size_t cch, LPCWSTR src, size_t count);
HRESULT StringCchCatW(LPWSTR dst, size_t cch, LPCWSTR src);
HRESULT StringCchPrintfW(LPWSTR dst, size_t cch, LPCWSTR format, ...);
HRESULT StringCchVPrintfW(LPWSTR dst, size_t cch, LPCWSTR format, va_list args);
HRESULT StringCbCopyW(LPWSTR dst, size_t cb, LPCWSTR src);
HRESULT StringCbCatW(LPWSTR dst, size_t cb, LPCWSTR src);
HRESULT StringCbPrintfW(LPWSTR dst, size_t cb, LPCWSTR format, ...);

HRESULT StringCchLengthA(LPCSTR s, size_t max, size_t* length);
HRESULT StringCchCopyA(LPSTR dst, size_t cch, LPCSTR src);
HRESULT StringCchCatA(LPSTR dst, size_t cch, LPCSTR src);
HRESULT StringCchPrintfA(LPSTR dst, size_t cch, LPCSTR format, ...);
HRESULT StringCchVPrintfA(LPSTR dst, size_t cch, LPCSTR format, va_list args);
}
