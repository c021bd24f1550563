// Unicode simple case mapping over a generated table of runs, and the case-insensitive compare.
#include "base/case_map.h"

#include <algorithm>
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
    if (c < 0x80) return c;  // callers map ASCII inline; keep the table walk off the hot path
    auto it = std::upper_bound(std::begin(runs), std::end(runs), c,
                               [](WCHAR v, const CaseRun& r) { return v < r.first; });
    if (it == std::begin(runs)) return c;
    const CaseRun& r = *--it;
    if (c > r.last || (c - r.first) % r.stride != 0) return c;
    return static_cast<WCHAR>(c + r.delta);
}

}  // namespace

namespace ps {

WCHAR upperCase(WCHAR c)
{
    if (c >= u'a' && c <= u'z') return static_cast<WCHAR>(c - 32);
    return mapUnit(kUpperRuns, c);
}

WCHAR lowerCase(WCHAR c)
{
    if (c >= u'A' && c <= u'Z') return static_cast<WCHAR>(c + 32);
    return mapUnit(kLowerRuns, c);
}

std::u16string upperCase(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out) c = upperCase(c);
    return out;
}

int compareNoCase(std::u16string_view a, std::u16string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        WCHAR x = a[i], y = b[i];
        if (x == y) continue;
        x = upperCase(x);
        y = upperCase(y);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace ps
