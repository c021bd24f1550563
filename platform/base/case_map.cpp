// Unicode simple case mapping over a generated table of runs, and the case-insensitive compare.
#include "base/case_map.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

struct CaseRun {
    uint16_t first;
    uint16_t last;
    int32_t delta;
    uint16_t stride;  // 1: every unit of the run maps; 2: every other one (Latin Extended pairs)
};

#include "case_map_table.inc"

template <size_t N>
WCHAR mapUnit(const CaseRun (&runs)[N], WCHAR c)
{
    auto it = std::upper_bound(std::begin(runs), std::end(runs), c,
                               [](WCHAR v, const CaseRun& r) { return v < r.first; });
    if (it == std::begin(runs)) return c;
    const CaseRun& r = *--it;
    if (c > r.last || (c - r.first) % r.stride != 0) return c;
    return static_cast<WCHAR>(c + r.delta);
}

// Names are compared on every path component and every INI or registry lookup, so upper-casing is
// one load from a table of the whole plane, built from the runs on first use.
const std::array<WCHAR, 0x10000>& upperTable()
{
    static const auto* table = [] {
        auto* t = new std::array<WCHAR, 0x10000>;
        for (unsigned c = 0; c < 0x10000; ++c) (*t)[c] = mapUnit(kUpperRuns, static_cast<WCHAR>(c));
        return t;
    }();
    return *table;
}

}  // namespace

namespace ps {

WCHAR upperCase(WCHAR c) { return upperTable()[c]; }

WCHAR lowerCase(WCHAR c)
{
    return mapUnit(kLowerRuns, c);
}

std::u16string upperCase(std::u16string_view s)
{
    const auto& t = upperTable();
    std::u16string out(s);
    for (auto& c : out) c = t[c];
    return out;
}

int compareNoCase(std::u16string_view a, std::u16string_view b)
{
    const auto& t = upperTable();
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        WCHAR x = t[a[i]], y = t[b[i]];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace ps
