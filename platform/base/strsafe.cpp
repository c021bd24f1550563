// StringCch/StringCb: bounded copies, appends and formats with the strsafe result codes.
#include "base/strsafe.h"

#include <string_view>

#include "base/format.h"

namespace {

// Stores text into caller-sized buffers and reports the outcome as an HRESULT. The exported
// functions are thin: they convert byte counts to units or collect variadic arguments, then call
// one of the templates here, which serve both char and WCHAR. Copies, appends and formatted output
// all end in store, which checks the destination and writes a cut, terminated result. The scan
// below tests the bound before reading a unit, so it can run over buffers that have no terminator.
template <class Char>
size_t boundedLength(const Char* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

// A cut still leaves usable text in dst; only the invalid-parameter result means that nothing was
// written.
template <class Char>
HRESULT store(Char* dst, size_t cch, std::basic_string_view<Char> text)
{
    if (!dst || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    return ps::copyTruncated(dst, cch, text) ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

template <class Char>
HRESULT copy(Char* dst, size_t cch, const Char* src, size_t count)
{
    // Read no more of the source than could be stored (plus one unit to tell that it was cut).
    size_t limit = cch < count ? cch : count;
    // For "0123456789" and cch 5 the view holds five units. That is one too many beside the
    // terminator, so store keeps "0123" and reports the cut. A null src acts as an empty string.
    auto text = src ? std::basic_string_view<Char>(src, boundedLength(src, limit)) : std::basic_string_view<Char>();
    return store(dst, cch, text);
}

template <class Char>
HRESULT append(Char* dst, size_t cch, const Char* src)
{
    // Checked here as well as in store because dst is read before store is reached.
    if (!dst || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    size_t used = boundedLength(dst, cch);
    // No terminator within cch units: fail and leave dst as it is.
    if (used == cch) return STRSAFE_E_INVALID_PARAMETER;
    // Only the tail is offered to the copy. With "USB001" in 8 units, 2 remain, so appending "xyz"
    // adds "x" and reports the cut.
    return copy(dst + used, cch - used, src, STRSAFE_MAX_CCH);
}

template <class Char>
HRESULT length(const Char* s, size_t max, size_t* result)
{
    // Cleared first so that each failure below leaves 0 in the result.
    if (result) *result = 0;
    if (!s || max > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    size_t n = boundedLength(s, max);
    // The terminator must lie within max units: "abc" passes with max 4 and fails with 3.
    if (n == max) return STRSAFE_E_INVALID_PARAMETER;
    if (result) *result = n;
    return S_OK;
}

template <class Char>
HRESULT printTo(Char* dst, size_t cch, const Char* format, va_list args)
{
    // Tested before formatting, so a bad destination fails without reading the arguments.
    if (!dst || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    auto text = ps::vformat(format, args);
    return store(dst, cch, std::basic_string_view<Char>(text));
}

}  // namespace

extern "C" HRESULT StringCchLengthW(LPCWSTR s, size_t max, size_t* result) { return length(s, max, result); }
extern "C" HRESULT StringCchCopyW(LPWSTR dst, size_t cch, LPCWSTR src) { return copy(dst, cch, src, STRSAFE_MAX_CCH); }
extern "C" HRESULT StringCchCopyNW(LPWSTR dst, size_t cch, LPCWSTR src, size_t count)
{
    // copy would quietly shorten a large count to cch, so the limit has to be enforced here.
    if (count > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    return copy(dst, cch, src, count);
}
extern "C" HRESULT StringCchCatW(LPWSTR dst, size_t cch, LPCWSTR src) { return append(dst, cch, src); }
extern "C" HRESULT StringCchVPrintfW(LPWSTR dst, size_t cch, LPCWSTR format, va_list args)
{
    return printTo(dst, cch, format, args);
}
extern "C" HRESULT StringCchPrintfW(LPWSTR dst, size_t cch, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    HRESULT hr = printTo(dst, cch, format, args);
    va_end(args);
    return hr;
}
// The division rounds down: 7 bytes make 3 units, and a single byte makes 0, which is an invalid
// parameter.
extern "C" HRESULT StringCbCopyW(LPWSTR dst, size_t cb, LPCWSTR src) { return StringCchCopyW(dst, cb / sizeof(WCHAR), src); }
extern "C" HRESULT StringCbCatW(LPWSTR dst, size_t cb, LPCWSTR src) { return StringCchCatW(dst, cb / sizeof(WCHAR), src); }
extern "C" HRESULT StringCbPrintfW(LPWSTR dst, size_t cb, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    // Variadic arguments cannot be passed on to StringCchPrintfW, so this calls printTo with its
    // own va_list.
    HRESULT hr = printTo(dst, cb / sizeof(WCHAR), format, args);
    va_end(args);
    return hr;
}

extern "C" HRESULT StringCchLengthA(LPCSTR s, size_t max, size_t* result) { return length(s, max, result); }
extern "C" HRESULT StringCchCopyA(LPSTR dst, size_t cch, LPCSTR src) { return copy(dst, cch, src, STRSAFE_MAX_CCH); }
extern "C" HRESULT StringCchCatA(LPSTR dst, size_t cch, LPCSTR src) { return append(dst, cch, src); }
extern "C" HRESULT StringCchVPrintfA(LPSTR dst, size_t cch, LPCSTR format, va_list args)
{
    return printTo(dst, cch, format, args);
}
extern "C" HRESULT StringCchPrintfA(LPSTR dst, size_t cch, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    HRESULT hr = printTo(dst, cch, format, args);
    va_end(args);
    return hr;
}
