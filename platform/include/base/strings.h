// The C-style wide and narrow string calls of the platform: lstr*, CharUpper/LowerW and the wcs* family.
#pragma once

#include <cstddef>
#include <cwchar>  // first: std:: must name only the C library's wchar_t functions, not the overloads below
#include <string>

#include "base/types.h"

extern "C" {
// Lengths and copies. lstrcpynW copies at most max - 1 units and always terminates (max 0 writes nothing).
int lstrlenW(LPCWSTR s);
int lstrlenA(LPCSTR s);
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max);
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int max);

// Compares: -1, 0 or 1. The case-insensitive forms use Unicode simple case mapping on the code
// units; the narrow forms compare their UTF-8 text the same way.
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);

// With a pointer whose high bits are zero the low word is one character and the result is that
// character converted; otherwise the text is converted in place and the pointer returned.
LPWSTR CharUpperW(LPWSTR s);
LPWSTR CharLowerW(LPWSTR s);
DWORD CharUpperBuffW(LPWSTR s, DWORD length);
DWORD CharLowerBuffW(LPWSTR s, DWORD length);
}

// The wcs* family for the platform's 16-bit WCHAR. The host's wchar_t is 32 bits, so these are C++
// overloads beside the C library's wchar_t functions, not replacements for them.
size_t wcslen(const WCHAR* s);
size_t wcsnlen(const WCHAR* s, size_t max);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n);
const WCHAR* wcschr(const WCHAR* s, WCHAR c);
WCHAR* wcschr(WCHAR* s, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
WCHAR* wcsrchr(WCHAR* s, WCHAR c);
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find);
WCHAR* wcsstr(WCHAR* s, const WCHAR* find);

// The count of the _s forms that asks to cut the text to the buffer.
inline constexpr size_t _TRUNCATE = static_cast<size_t>(-1);

// Bounded copies (size counts units with the terminator). They return 0, or EINVAL for null
// arguments and ERANGE when the text does not fit; then dst is set to "" as the C library does. wcsncpy_s with
// count _TRUNCATE cuts the text to fit instead.
int wcscpy_s(WCHAR* dst, size_t size, const WCHAR* src);
int wcsncpy_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count);
int wcscat_s(WCHAR* dst, size_t size, const WCHAR* src);

// Numbers: leading blanks, an optional sign and digits (base 0 reads "0x" and "0" prefixes).
// The results are the platform's 32-bit long; overflow clamps to its limits with errno ERANGE.
LONG wcstol(const WCHAR* s, WCHAR** end, int base);
ULONG wcstoul(const WCHAR* s, WCHAR** end, int base);
int _wtoi(const WCHAR* s);
