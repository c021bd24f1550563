// One formatter with the platform's printf rules for narrow (UTF-8) and wide text, and its callers' names.
//
// Conversions: %[flags][width][.precision][size]type, flags "-+ #0", width and precision as digits or
// "*". Sizes: none = int (32 bits), h = short, hh = char, l = 32 bits (the platform's LONG), ll and
// I64 = 64 bits, I32 = 32 bits, I/z/t/j = pointer-sized. Types d i u o x X c C s S p e E f F g G a A %.
// In a wide format %s and %c are wide and %S and %C narrow; in a narrow format it is the other way
// round; %hs/%hc are always narrow and %ls/%lc/%ws/%wc always wide. A null string prints "(null)".
// %p prints every digit of the pointer in upper-case hex. %n writes nothing. A conversion the rules
// do not know is copied to the output as written.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "base/strings.h"  // _TRUNCATE
#include "base/types.h"

namespace ps {

std::u16string vformat(const WCHAR* format, va_list args);
std::string vformat(const char* format, va_list args);
std::u16string format(const WCHAR* format, ...);
std::string format(const char* format, ...);

// Copies text into dst[0..capacity) cut to capacity - 1 units, never in the middle of a character,
// and terminated. Returns whether the whole text fitted (capacity 0 writes nothing).
bool copyTruncated(WCHAR* dst, size_t capacity, std::u16string_view text);
bool copyTruncated(char* dst, size_t capacity, std::string_view text);

}  // namespace ps

// The bounded calls always cut and terminate, also where the platform's _snwprintf would leave a full
// buffer without its terminator. They return the number of units written without the terminator, or
// -1 when the text was cut.
extern "C" {
int _snwprintf(LPWSTR dst, size_t count, LPCWSTR format, ...);
int _vsnwprintf(LPWSTR dst, size_t count, LPCWSTR format, va_list args);
int swprintf_s(LPWSTR dst, size_t size, LPCWSTR format, ...);
int vswprintf_s(LPWSTR dst, size_t size, LPCWSTR format, va_list args);
int _snwprintf_s(LPWSTR dst, size_t size, size_t count, LPCWSTR format, ...);
int _snprintf(LPSTR dst, size_t count, LPCSTR format, ...);
int _vsnprintf(LPSTR dst, size_t count, LPCSTR format, va_list args);
int sprintf_s(LPSTR dst, size_t size, LPCSTR format, ...);
int vsprintf_s(LPSTR dst, size_t size, LPCSTR format, va_list args);
int _snprintf_s(LPSTR dst, size_t size, size_t count, LPCSTR format, ...);

// wsprintf writes at most 1,024 units with the terminator, as the platform's does; its buffer must
// hold that many.
int wsprintfW(LPWSTR dst, LPCWSTR format, ...);
int wvsprintfW(LPWSTR dst, LPCWSTR format, va_list args);
int wsprintfA(LPSTR dst, LPCSTR format, ...);
int wvsprintfA(LPSTR dst, LPCSTR format, va_list args);
}
