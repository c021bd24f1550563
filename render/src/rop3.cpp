// The ternary raster-operation engine: a loop per code and brush kind, each generated from the code's truth table.
#include "rop3.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace render {
namespace {

constexpr uint32_t kColourBits = 0x00FFFFFF;
constexpr uint32_t kTransparentEntry = 0xFF000000;

// A function of S and D given by its 4-bit truth table (bit 2s + d), written as the cheapest
// expression so that a code never touches an operand it does not depend on.
template <unsigned T>
inline uint32_t twoInputs(uint32_t s, uint32_t d)
{
    static_assert(T < 16);
    if constexpr (T == 0x0) return 0;
    else if constexpr (T == 0xF) return ~0u;
    else if constexpr (T == 0xC) return s;
    else if constexpr (T == 0x3) return ~s;
    else if constexpr (T == 0xA) return d;
    else if constexpr (T == 0x5) return ~d;
    else if constexpr (T == 0x8) return s & d;
    else if constexpr (T == 0xE) return s | d;
    else if constexpr (T == 0x6) return s ^ d;
    else if constexpr (T == 0x9) return ~(s ^ d);
    else if constexpr (T == 0x4) return s & ~d;
    else if constexpr (T == 0x2) return ~s & d;
    else if constexpr (T == 0x1) return ~(s | d);
    else if constexpr (T == 0x7) return ~(s & d);
    else if constexpr (T == 0xB) return ~s | d;
    else return s | ~d;  // 0xD
}

// The code as a function of P, S and D: its low nibble is the table with P = 0 and its high nibble
// the table with P = 1, so f = low ^ (P & (high ^ low)).
template <unsigned Rop>
inline uint32_t combine(uint32_t p, uint32_t s, uint32_t d)
{
    constexpr unsigned low = Rop & 0xF, high = Rop >> 4;
    if constexpr (low == high) return twoInputs<low>(s, d);
    else if constexpr (low == 0) return p & twoInputs<high>(s, d);
    else if constexpr (high == 0xF) return p | twoInputs<low>(s, d);
    else if constexpr ((low ^ high) == 0xF) return p ^ twoInputs<low>(s, d);
    else return twoInputs<low>(s, d) ^ (p & twoInputs<high ^ low>(s, d));
}

using RowLoop = void (*)(const RopBltArgs&);

template <unsigned Rop>
void solidLoop(const RopBltArgs& a)
{
    constexpr bool readsS = ropReadsSource(Rop), readsD = ropReadsDestination(Rop);
    const uint32_t p = a.brushColor;
    // The source row is a row buffer, never the band: the two rows do not overlap.
    uint32_t* __restrict dst = a.destination;
    const uint32_t* __restrict src = a.source;
    if constexpr (!readsS && !readsD) {
        std::fill_n(dst, a.count, combine<Rop>(p, 0, 0) & kColourBits);  // one colour for the whole row
    } else {
        for (uint32_t i = 0; i < a.count; ++i) {
            uint32_t s = readsS ? src[i] : 0, d = readsD ? dst[i] : 0;
            dst[i] = combine<Rop>(p, s, d) & kColourBits;
        }
    }
}

template <unsigned Rop>
void patternLoop(const RopBltArgs& a)
{
    constexpr bool readsS = ropReadsSource(Rop), readsD = ropReadsDestination(Rop);
    const uint32_t width = a.patternWidth;
    const uint32_t* row = a.patternRow;
    uint32_t* __restrict dst = a.destination;
    const uint32_t* __restrict src = a.source;
    uint32_t column = a.x % width;
    for (uint32_t i = 0; i < a.count; ++i) {
        uint32_t p = row[column];
        if (++column == width) column = 0;
        if (p == kTransparentEntry) continue;
        uint32_t s = readsS ? src[i] : 0, d = readsD ? dst[i] : 0;
        dst[i] = combine<Rop>(p, s, d) & kColourBits;
    }
}

void blackness(const RopBltArgs& a) { std::fill_n(a.destination, a.count, 0u); }

void whiteness(const RopBltArgs& a) { std::fill_n(a.destination, a.count, 0xFFFFFFFFu); }

void leaveDestination(const RopBltArgs&) {}

template <unsigned Rop, bool Pattern>
constexpr RowLoop loopFor()
{
    if constexpr (Rop == 0x00) return blackness;
    else if constexpr (Rop == 0xFF) return whiteness;
    else if constexpr (Rop == 0xAA) return leaveDestination;
    else if constexpr (Pattern && ropReadsBrush(Rop)) return patternLoop<Rop>;
    else return solidLoop<Rop>;
}

template <bool Pattern, std::size_t... Codes>
constexpr std::array<RowLoop, 256> buildTable(std::index_sequence<Codes...>)
{
    return {loopFor<Codes, Pattern>()...};
}

constexpr auto kSolidLoops = buildTable<false>(std::make_index_sequence<256>());
constexpr auto kPatternLoops = buildTable<true>(std::make_index_sequence<256>());

}  // namespace

int Rop3Blt24(const RopBltArgs* args)
{
    const RopBltArgs& a = *args;
    if (a.count == 0) return 1;
    bool pattern = isPatternBrush(a.brushColor) && ropReadsBrush(a.rop);
    // A pattern brush whose pattern could not be built has nothing to draw with.
    if (pattern && (!a.patternRow || a.patternWidth == 0)) return 1;
    (pattern ? kPatternLoops : kSolidLoops)[a.rop](a);
    return 1;
}

}  // namespace render
