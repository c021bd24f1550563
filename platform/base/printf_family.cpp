// The printf-family names callers use (_snwprintf, swprintf_s, wsprintf, ...), all cutting and terminating.
#include <cerrno>
#include <climits>

#include "base/format.h"
#include "base/text.h"

namespace {

// wsprintf's own limit: it never stores more than 1,024 units with the terminator.
constexpr size_t kWsprintfLimit = 1024;

// Every count-taking call here ends up in this function with text that is already fully formatted,
// so the return value can be the whole length. A missing or zero-sized buffer gives EINVAL and -1.
// Text that does not fit is still stored cut, then reported as ERANGE and -1.
template <class Char, class Text>
int storeBounded(Char* dst, size_t capacity, const Text& text)
{
    if (!dst || capacity == 0) {
        errno = EINVAL;
        return -1;
    }
    if (!ps::copyTruncated(dst, capacity, text)) {
        errno = ERANGE;
        return -1;
    }
    // The length excludes the terminator and is clamped, because a size_t above INT_MAX would not
    // survive the cast to int.
    return text.size() > INT_MAX ? INT_MAX : static_cast<int>(text.size());
}

// The _s forms with a count: at most `count` units (or as many as fit for _TRUNCATE).
template <class Char, class Text>
int storeCounted(Char* dst, size_t size, size_t count, Text text)
{
    // _TRUNCATE is tested first because it is a marker and not a real limit; with it only `size`
    // cuts the text.
    if (count != _TRUNCATE && count < text.size()) {
        // The extra unit is for the terminator: "abc" with count 2 and size 6 gets capacity 3 and
        // stores "ab". When count is not below size, the buffer itself is the tighter bound.
        int stored = storeBounded(dst, count < size ? count + 1 : size, text);
        (void)stored;
        // Losing text to `count` is -1 whether or not the store succeeded, so its result is
        // dropped.
        return -1;
    }
    return storeBounded(dst, size, text);
}

// No capacity is passed in, so the caller's buffer must hold the whole result with its terminator,
// or 1,024 units if that is less.
template <class Char, class Text>
int storeWsprintf(Char* dst, const Text& text)
{
    if (!dst) return 0;
    ps::copyTruncated(dst, kWsprintfLimit, text);
    // Counts what was stored, not what was formatted: 2,000 units of output return 1023.
    return static_cast<int>(std::char_traits<Char>::length(dst));
}

}  // namespace

// Here `count` is the whole buffer including the terminator, so 123456 into 6 units stores "12345"
// and returns -1.
extern "C" int _vsnwprintf(LPWSTR dst, size_t count, LPCWSTR format, va_list args)
{
    return storeBounded(dst, count, ps::vformat(format, args));
}

extern "C" int _snwprintf(LPWSTR dst, size_t count, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(dst, count, format, args);
    va_end(args);
    return n;
}

extern "C" int vswprintf_s(LPWSTR dst, size_t size, LPCWSTR format, va_list args)
{
    return storeBounded(dst, size, ps::vformat(format, args));
}

extern "C" int swprintf_s(LPWSTR dst, size_t size, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vswprintf_s(dst, size, format, args);
    va_end(args);
    return n;
}

extern "C" int _snwprintf_s(LPWSTR dst, size_t size, size_t count, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = storeCounted(dst, size, count, ps::vformat(format, args));
    va_end(args);
    return n;
}

extern "C" int _vsnprintf(LPSTR dst, size_t count, LPCSTR format, va_list args)
{
    return storeBounded(dst, count, ps::vformat(format, args));
}

extern "C" int _snprintf(LPSTR dst, size_t count, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnprintf(dst, count, format, args);
    va_end(args);
    return n;
}

extern "C" int vsprintf_s(LPSTR dst, size_t size, LPCSTR format, va_list args)
{
    return storeBounded(dst, size, ps::vformat(format, args));
}

extern "C" int sprintf_s(LPSTR dst, size_t size, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsprintf_s(dst, size, format, args);
    va_end(args);
    return n;
}

extern "C" int _snprintf_s(LPSTR dst, size_t size, size_t count, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = storeCounted(dst, size, count, ps::vformat(format, args));
    va_end(args);
    return n;
}

extern "C" int wvsprintfW(LPWSTR dst, LPCWSTR format, va_list args)
{
    return storeWsprintf(dst, ps::vformat(format, args));
}

extern "C" int wsprintfW(LPWSTR dst, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = wvsprintfW(dst, format, args);
    va_end(args);
    return n;
}

extern "C" int wvsprintfA(LPSTR dst, LPCSTR format, va_list args)
{
    return storeWsprintf(dst, ps::vformat(format, args));
}

extern "C" int wsprintfA(LPSTR dst, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(dst, format, args);
    va_end(args);
    return n;
}
