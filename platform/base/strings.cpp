// lstr*, CharUpper/LowerW and the wcs* family over 16-bit WCHAR text.
#include "base/strings.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/case_map.h"
#include "base/text.h"

namespace {

// Compares, copies, searches, case-maps and parses text through a few shared routines. The lstr
// calls and the wide comparisons go through string views or UTF-16 conversion, and the lstr ones
// reduce the outcome to -1, 0 or 1 here. The bounded _s copies build on each other: wcscat_s calls
// wcscpy_s, which calls wcsncpy_s, where the size checks are made. Number parsing is shared too,
// with each caller choosing the limit and turning an overflow into errno and a clamped value.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// `max` counts the terminator, so "abcdef" with max 4 stores "abc". A max of zero or less leaves
// dst untouched, and a null src stores an empty string.
template <class Char>
Char* copyBounded(Char* dst, const Char* src, int max)
{
    if (!dst || max <= 0) return dst;
    int i = 0;
    for (; src && i < max - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

// Reads blanks, a sign, an optional base prefix and digits; the value saturates at `limit`.
unsigned long long parseNumber(const WCHAR* s, WCHAR** end, int base, unsigned long long limit, bool& negative,
                               bool& overflow)
{
    const WCHAR* p = s;
    negative = false;
    overflow = false;
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    // The prefix is skipped only where hexadecimal is possible. A leading 0 that selects base 8 is
    // not skipped: it is read as a digit, so a lone "0" still counts as a number.
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == u'0' ? 8 : 10;
    }
    unsigned long long value = 0;
    const WCHAR* digits = p;
    for (;; ++p) {
        int d;
        if (*p >= u'0' && *p <= u'9') d = *p - u'0';
        else if (*p >= u'a' && *p <= u'z') d = *p - u'a' + 10;
        else if (*p >= u'A' && *p <= u'Z') d = *p - u'A' + 10;
        else break;
        if (d >= base) break;
        // Dividing the limit avoids a multiplication that could wrap. After an overflow the loop
        // keeps consuming digits so that `end` lands behind the whole number; callers must check
        // `overflow` before using the value.
        if (value > (limit - d) / base) overflow = true;
        else value = value * base + d;
    }
    // Without a digit, `end` goes back to the very start, before any blanks or sign that were
    // skipped.
    if (end) *end = const_cast<WCHAR*>(p == digits ? s : p);
    return value;
}

}  // namespace

extern "C" int lstrlenW(LPCWSTR s) { return static_cast<int>(ps::wlen(s)); }
extern "C" int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

extern "C" LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max) { return copyBounded(dst, src, max); }
extern "C" LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int max) { return copyBounded(dst, src, max); }

extern "C" int lstrcmpW(LPCWSTR a, LPCWSTR b) { return sign(ps::wview(a).compare(ps::wview(b))); }
extern "C" int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return sign(ps::compareNoCase(ps::wview(a), ps::wview(b))); }
extern "C" int lstrcmpA(LPCSTR a, LPCSTR b) { return sign(std::strcmp(a ? a : "", b ? b : "")); }
extern "C" int lstrcmpiA(LPCSTR a, LPCSTR b)
{
    // Both sides are converted to UTF-16 so that letters outside ASCII fold too: "é" and "É"
    // compare equal.
    return sign(ps::compareNoCase(ps::to_utf16(a ? a : ""), ps::to_utf16(b ? b : "")));
}

extern "C" LPWSTR CharUpperW(LPWSTR s)
{
    auto value = reinterpret_cast<uintptr_t>(s);
    // A value below 0x10000 is a single character passed in the pointer, and the result goes back
    // the same way: 0xE0 gives 0xC0. A null pointer also takes this path and is not dereferenced.
    if (value < 0x10000) return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(ps::upperCase(static_cast<WCHAR>(value))));
    for (WCHAR* p = s; *p; ++p) *p = ps::upperCase(*p);
    return s;
}

extern "C" LPWSTR CharLowerW(LPWSTR s)
{
    auto value = reinterpret_cast<uintptr_t>(s);
    if (value < 0x10000) return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(ps::lowerCase(static_cast<WCHAR>(value))));
    for (WCHAR* p = s; *p; ++p) *p = ps::lowerCase(*p);
    return s;
}

extern "C" DWORD CharUpperBuffW(LPWSTR s, DWORD length)
{
    if (!s) return 0;
    // The length alone ends the loop; a zero unit inside the buffer does not stop it.
    for (DWORD i = 0; i < length; ++i) s[i] = ps::upperCase(s[i]);
    return length;
}

extern "C" DWORD CharLowerBuffW(LPWSTR s, DWORD length)
{
    if (!s) return 0;
    for (DWORD i = 0; i < length; ++i) s[i] = ps::lowerCase(s[i]);
    return length;
}

size_t wcslen(const WCHAR* s) { return ps::wlen(s); }

size_t wcsnlen(const WCHAR* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

int wcscmp(const WCHAR* a, const WCHAR* b) { return sign(ps::wview(a).compare(ps::wview(b))); }

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n)
{
    // Each side ends at its terminator or after n units, whichever comes first, so neither needs a
    // terminator within the first n.
    return sign(std::u16string_view(a, wcsnlen(a, n)).compare(std::u16string_view(b, wcsnlen(b, n))));
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) { return ps::compareNoCase(ps::wview(a), ps::wview(b)); }

int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n)
{
    return ps::compareNoCase(std::u16string_view(a, wcsnlen(a, n)), std::u16string_view(b, wcsnlen(b, n)));
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c)
{
    for (;; ++s) {
        // The match is tested before the terminator, so searching for 0 returns the position of
        // the terminator.
        if (*s == c) return s;
        if (!*s) return nullptr;
    }
}
// The cast selects the const overload; without it this function would call itself forever.
WCHAR* wcschr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c)
{
    const WCHAR* found = nullptr;
    for (;; ++s) {
        // Keeps the latest match and runs on to the end; as in wcschr, the terminator itself can
        // be found.
        if (*s == c) found = s;
        if (!*s) return found;
    }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find)
{
    auto text = ps::wview(s);
    size_t at = text.find(ps::wview(find));
    // An empty `find` matches at offset 0 and so returns s itself.
    return at == std::u16string_view::npos ? nullptr : s + at;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* find) { return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), find)); }

int wcsncpy_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count)
{
    if (!dst || size == 0) return EINVAL;
    if (!src) {
        dst[0] = 0;
        return EINVAL;
    }
    size_t n = wcsnlen(src, count);
    // n equal to size is already too long, because the terminator needs a unit of its own.
    if (n >= size) {
        // With _TRUNCATE a cut counts as success: "abcdef" into 4 units stores "abc" and returns
        // 0. Any other count empties dst and gives ERANGE.
        if (count == _TRUNCATE) {
            std::memcpy(dst, src, (size - 1) * sizeof(WCHAR));
            dst[size - 1] = 0;
            return 0;
        }
        dst[0] = 0;
        return ERANGE;
    }
    std::memcpy(dst, src, n * sizeof(WCHAR));
    dst[n] = 0;
    return 0;
}

int wcscpy_s(WCHAR* dst, size_t size, const WCHAR* src)
{
    // One below the largest size_t means "no limit" without being equal to _TRUNCATE, which would
    // turn an overlong source into a silent cut.
    return wcsncpy_s(dst, size, src, std::numeric_limits<size_t>::max() - 1);
}

int wcscat_s(WCHAR* dst, size_t size, const WCHAR* src)
{
    if (!dst || size == 0) return EINVAL;
    size_t used = wcsnlen(dst, size);
    // used equal to size means dst holds no terminator, so there is no end to append at.
    if (used == size || !src) {
        dst[0] = 0;
        return EINVAL;
    }
    int result = wcscpy_s(dst + used, size - used, src);
    // The failed copy cleared only the unit at the append position; this empties the whole string.
    if (result != 0) dst[0] = 0;
    return result;
}

LONG wcstol(const WCHAR* s, WCHAR** end, int base)
{
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<LONG>::max());
    bool negative, overflow;
    // The limit is one above the largest LONG so that the digits of -2147483648 get through; the
    // next test then rejects that value when it is positive.
    unsigned long long v = parseNumber(s, end, base, kMax + 1, negative, overflow);
    if (overflow || v > kMax + (negative ? 1 : 0)) {
        errno = ERANGE;
        return negative ? std::numeric_limits<LONG>::min() : std::numeric_limits<LONG>::max();
    }
    return negative ? static_cast<LONG>(0 - v) : static_cast<LONG>(v);
}

ULONG wcstoul(const WCHAR* s, WCHAR** end, int base)
{
    bool negative, overflow;
    unsigned long long v = parseNumber(s, end, base, std::numeric_limits<ULONG>::max(), negative, overflow);
    if (overflow) {
        errno = ERANGE;
        return std::numeric_limits<ULONG>::max();
    }
    // A minus sign wraps the value instead of failing: "-1" gives 4294967295.
    return negative ? static_cast<ULONG>(0 - v) : static_cast<ULONG>(v);
}

int _wtoi(const WCHAR* s) { return s ? wcstol(s, nullptr, 10) : 0; }
