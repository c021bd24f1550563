// The binary raster span operations over band pixels, solid and pattern, and the watermark painter.
#include <algorithm>

#include "rasgraf.h"
#include "sorter_dc.h"

namespace render {
namespace {

// Solid operations combine the low 24 bits and then tag the pixel: drawn, unless the band mixes
// raster operations and the pixel was untouched (so later operations still see it as background).
template <uint32_t (*F)(uint32_t s, uint32_t d)>
uint32_t solid(const SolidSpan* span)
{
    uint32_t s = span->color & 0xFFFFFF;
    uint32_t* d = span->dest;
    uint32_t n = span->count;
    if (!span->dc->bRop) {
        for (uint32_t i = 0; i < n; ++i) d[i] = (F(s, d[i]) & 0xFFFFFF) | kTagVector;
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t x = d[i];
            d[i] = (F(s, x) & 0xFFFFFF) | (untouched(x) ? 0 : kTagVector);
        }
    }
    return n;
}

// Copy: the same value throughout when no tags are kept.
uint32_t solidCopy(const SolidSpan* span)
{
    uint32_t s = span->color & 0xFFFFFF;
    uint32_t* d = span->dest;
    if (!span->dc->bRop) {
        std::fill_n(d, span->count, s | kTagVector);
        return span->count;
    }
    for (uint32_t i = 0; i < span->count; ++i) d[i] = s | (untouched(d[i]) ? 0 : kTagVector);
    return span->count;
}

// Black: one tag for the whole span, decided by its first pixel.
uint32_t solidBlack(const SolidSpan* span)
{
    if (!span->count) return 0;
    uint32_t tag = span->dc->bRop && untouched(span->dest[0]) ? 0 : kTagVector;
    std::fill_n(span->dest, span->count, tag);
    return span->count;
}

uint32_t solidNop(const SolidSpan* span) { return span->count; }

uint32_t solidWhite(const SolidSpan* span)
{
    std::fill_n(span->dest, span->count, kWhite);
    return span->count;
}

// Pattern operations work on all 32 bits, so the tags combine bitwise too; a transparent pattern
// pixel (a hatch brush's background) leaves its destination pixel as it is.
template <uint32_t (*F)(uint32_t p, uint32_t x)>
uint32_t pattern(const PatternSpan* span)
{
    uint32_t length = span->dc->dwPatternRowPixels;
    if (!length || !span->patternRow) return 0;
    const uint32_t* row = span->patternRow;
    uint32_t* d = span->dest;
    uint32_t j = span->patternColumn % length;
    bool keepTags = span->dc->bRop != 0;
    for (uint32_t i = 0; i < span->count; ++i) {
        uint32_t raw = row[j];
        if (++j == length) j = 0;
        if (raw == kTransparent) continue;
        uint32_t x = d[i];
        uint32_t p = (raw & 0xFFFFFF) | (keepTags && untouched(x) ? 0 : kTagVector);
        d[i] = F(p, x);
    }
    return span->count;
}

constexpr uint32_t sBlack(uint32_t, uint32_t) { return 0; }
constexpr uint32_t sNotOr(uint32_t s, uint32_t d) { return ~(s | d); }
constexpr uint32_t sAndNotS(uint32_t s, uint32_t d) { return d & ~s; }
constexpr uint32_t sNotS(uint32_t s, uint32_t) { return ~s; }
constexpr uint32_t sAndNotD(uint32_t s, uint32_t d) { return s & ~d; }
constexpr uint32_t sNotD(uint32_t, uint32_t d) { return ~d; }
constexpr uint32_t sXor(uint32_t s, uint32_t d) { return s ^ d; }
constexpr uint32_t sNotAnd(uint32_t s, uint32_t d) { return ~(s & d); }
constexpr uint32_t sAnd(uint32_t s, uint32_t d) { return s & d; }
constexpr uint32_t sNotXor(uint32_t s, uint32_t d) { return ~(s ^ d); }
constexpr uint32_t sKeep(uint32_t, uint32_t d) { return d; }
constexpr uint32_t sOrNotS(uint32_t s, uint32_t d) { return d | ~s; }
constexpr uint32_t sCopy(uint32_t s, uint32_t) { return s; }
constexpr uint32_t sOrNotD(uint32_t s, uint32_t d) { return ~d | s; }
constexpr uint32_t sOr(uint32_t s, uint32_t d) { return s | d; }
constexpr uint32_t pWhite(uint32_t, uint32_t) { return 0x00FFFFFF; }

}  // namespace

const std::array<SolidSpanOp, 16> SolidSpanOps = {
    solidBlack,       solid<sNotOr>,   solid<sAndNotS>, solid<sNotS>,    solid<sAndNotD>, solid<sNotD>,
    solid<sXor>,      solid<sNotAnd>,  solid<sAnd>,     solid<sNotXor>,  solidNop,        solid<sOrNotS>,
    solidCopy,        solid<sOrNotD>,  solid<sOr>,      solidWhite};

const std::array<PatternSpanOp, 16> PatternSpanOps = {
    pattern<sBlack>, pattern<sNotOr>, pattern<sAndNotS>, pattern<sNotS>,   pattern<sAndNotD>, pattern<sNotD>,
    pattern<sXor>,   pattern<sNotAnd>, pattern<sAnd>,    pattern<sNotXor>, pattern<sKeep>,    pattern<sOrNotS>,
    pattern<sCopy>,  pattern<sOrNotD>, pattern<sOr>,     pattern<pWhite>};

uint32_t PaintWatermarkSpan(const void* record, int kind)
{
    SorterDC* dc;
    uint32_t* dest;
    uint32_t count, column, line;
    switch (kind) {
    case kWatermarkPattern: {
        auto* s = static_cast<const PatternSpan*>(record);
        dc = s->dc, dest = s->dest, count = s->count, column = s->column, line = s->pageLine;
        break;
    }
    case kWatermarkSolid: {
        auto* s = static_cast<const SolidSpan*>(record);
        dc = s->dc, dest = s->dest, count = s->count, column = s->column, line = s->pageLine;
        break;
    }
    case kWatermarkGlyph: {
        auto* s = static_cast<const GlyphRun*>(record);
        dc = s->dc, dest = s->dest, count = s->count, column = s->column, line = s->pageLine;
        break;
    }
    default: return 0;
    }
    uint32_t value = dc->dwWatermarkColor & 0xFFFFFF;
    if (dc->bWatermarkFill) {
        std::fill_n(dest, count, value);
        return count;
    }
    // A light watermark: 4 x 4 dots on a 12-pixel grid of the page.
    if (line % 12 >= 4) return count;
    for (uint32_t i = 0; i < count; ++i)
        if ((column + i) % 12 < 4) dest[i] = value;
    return count;
}

}  // namespace render
