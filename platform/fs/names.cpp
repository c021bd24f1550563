// Case-insensitive name comparison through the C library's Unicode tables (the built-in C.UTF-8 locale).
#include "fs/names.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>

namespace ps::fs {

namespace {

// The whole Basic Multilingual Plane, mapped once: names are compared on every path component and
// every INI or registry lookup, so the mapping must cost one load.
const std::array<char16_t, 0x10000>& upperTable()
{
    static const auto* table = [] {
        auto* t = new std::array<char16_t, 0x10000>;
        locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        for (unsigned c = 0; c < 0x10000; ++c) {
            wint_t u = c;
            if (c >= 0xD800 && c <= 0xDFFF) u = c;
            else if (utf8) u = towupper_l(c, utf8);
            else if (c < 0x80) u = (c >= 'a' && c <= 'z') ? c - 32 : c;
            // A mapping that leaves the plane (none in the simple mapping today) keeps the unit.
            (*t)[c] = u < 0x10000 ? static_cast<char16_t>(u) : static_cast<char16_t>(c);
        }
        if (utf8) freelocale(utf8);
        return t;
    }();
    return *table;
}

}  // namespace

char16_t upcase(char16_t c) { return upperTable()[c]; }

std::u16string upcase(std::u16string_view s)
{
    const auto& t = upperTable();
    std::u16string out(s);
    for (auto& c : out) c = t[c];
    return out;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    const auto& t = upperTable();
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && t[a[i]] != t[b[i]]) return false;
    return true;
}

int compareNoCase(std::u16string_view a, std::u16string_view b)
{
    const auto& t = upperTable();
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = t[a[i]], y = t[b[i]];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace ps::fs
