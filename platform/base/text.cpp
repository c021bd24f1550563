// UTF-8 <-> UTF-16 conversion: the one place text changes width. Invalid sequences become U+FFFD.
#include "base/text.h"

#include <cstring>

#include "base/errors.h"

namespace {

// Converts text between UTF-8 and UTF-16 one code point at a time. Each direction decodes a code
// point, swaps malformed input for the replacement character and appends the result in the other
// encoding. The flag for malformed input is only set, never cleared, so a caller starts it at
// false. The ps functions drop that flag, while MultiByteToWideChar can turn it into an error.
// Both code-page calls convert into a temporary string first, so a failed call leaves the
// destination untouched.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i]; advances i. Sets `bad` on an invalid or truncated sequence.
char32_t decodeUtf8(std::string_view s, size_t& i, bool& bad)
{
    // The cast matters where char is signed: bytes from 0x80 up would turn negative and break the
    // comparisons.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra;
    char32_t cp;
    char32_t min;
    // The lead byte gives the number of continuation bytes, the first payload bits and the
    // smallest code point that needs this length.
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; min = 0x10000; }
    else { ++i; bad = true; return kReplacement; }
    size_t k = i + 1;
    for (int n = 0; n < extra; ++n, ++k) {
        if (k >= s.size() || (byte(k) & 0xC0) != 0x80) {
            // Stops on the offending byte without consuming it, so it is decoded afresh: E4
            // followed by "A" gives U+FFFD and then "A". At the end of the input, i becomes
            // s.size() and the caller's loop ends.
            i = k;
            bad = true;
            return kReplacement;
        }
        // For E4 B8 AD, cp goes 0x4, 0x138, 0x4E2D.
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    i = k;
    // Refuses overlong forms, values past Unicode's end and encoded surrogates. C0 80 decodes to
    // 0, below its minimum of 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        bad = true;
        return kReplacement;
    }
    return cp;
}

// Expects a code point decodeUtf8 has checked. U+1F600 less 0x10000 is 0xF600, which splits into
// D83D and DE00.
void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Splits the code point into groups of six bits, highest first, behind a lead byte that tells the
// length: U+00E9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string utf8ToUtf16(std::string_view s, bool& bad)
{
    std::u16string out;
    // Enough for every input, since no sequence yields more units than it has bytes.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) appendUtf16(out, decodeUtf8(s, i, bad));
    return out;
}

std::string utf16ToUtf8(std::u16string_view s, bool& bad)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Looks at the next unit only after checking that there is one; a high surrogate at the
        // very end falls through to the replacement branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
            bad = true;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace

namespace ps {

std::u16string to_utf16(std::string_view utf8)
{
    bool bad = false;
    return utf8ToUtf16(utf8, bad);
}

std::string to_utf8(std::u16string_view utf16)
{
    bool bad = false;
    return utf16ToUtf8(utf16, bad);
}

size_t wlen(const WCHAR* s)
{
    if (!s) return 0;
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace ps

extern "C" int MultiByteToWideChar(UINT, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen)
{
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst))
        return ps::fail(0, ERROR_INVALID_PARAMETER);
    // A length of -1 means the source is terminated, and the terminator is converted and counted
    // too. With an explicit length no terminator is added.
    size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
    bool bad = false;
    std::u16string w = utf8ToUtf16(std::string_view(src, n), bad);
    // Comes before the size query, so a strict query on malformed input fails as well.
    if (bad && (flags & MB_ERR_INVALID_CHARS)) return ps::fail(0, ERROR_NO_UNICODE_TRANSLATION);
    if (dstLen == 0) return static_cast<int>(w.size());
    if (w.size() > static_cast<size_t>(dstLen)) return ps::fail(0, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(dst, w.data(), w.size() * sizeof(WCHAR));
    return static_cast<int>(w.size());
}

extern "C" int WideCharToMultiByte(UINT, DWORD, LPCWSTR src, int srcLen, LPSTR dst, int dstLen, LPCSTR,
                                   LPBOOL usedDefault)
{
    // A null destination is accepted only with a length of 0, which asks for the size in bytes.
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst))
        return ps::fail(0, ERROR_INVALID_PARAMETER);
    size_t n = srcLen == -1 ? ps::wlen(src) + 1 : static_cast<size_t>(srcLen);
    bool bad = false;
    std::string s = utf16ToUtf8(std::u16string_view(src, n), bad);
    if (usedDefault) *usedDefault = FALSE;
    if (dstLen == 0) return static_cast<int>(s.size());
    if (s.size() > static_cast<size_t>(dstLen)) return ps::fail(0, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(dst, s.data(), s.size());
    return static_cast<int>(s.size());
}
