// The ternary raster-operation engine: a loop per code and brush kind, each generated from the code's truth table.
#include "rop3.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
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

// The loops copy the count and the row pointers out of the arguments first: a store through the
// destination could otherwise alias them, and the compiler would reload the count every pixel and
// leave the loop scalar. The source row is a row buffer, never the band, so the rows do not overlap.

// The source copy, the commonest code by far, moved in blocks of 64 bytes as a row copy moves them,
// 32 bytes at a time where the processor has the wide registers.
inline void copySourceBlocks(uint32_t* __restrict dst, const uint32_t* __restrict src, uint32_t n)
{
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (uint32_t k = 0; k < 16; ++k) dst[i + k] = src[i + k] & kColourBits;
    for (; i < n; ++i) dst[i] = src[i] & kColourBits;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void copySourceWide(uint32_t* __restrict dst, const uint32_t* __restrict src,
                                                    uint32_t n)
{
    copySourceBlocks(dst, src, n);
}
#endif

void copySource(uint32_t* dst, const uint32_t* src, uint32_t n)
{
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return copySourceWide(dst, src, n);
#endif
    copySourceBlocks(dst, src, n);
}

template <unsigned Rop>
void solidLoop(const RopBltArgs& a)
{
    constexpr bool readsS = ropReadsSource(Rop), readsD = ropReadsDestination(Rop);
    const uint32_t n = a.count, p = a.brushColor;
    uint32_t* __restrict dst = a.destination;
    const uint32_t* __restrict src = a.source;
    if constexpr (!readsS && !readsD) {
        std::fill_n(dst, n, combine<Rop>(p, 0, 0) & kColourBits);  // one colour for the whole row
    } else if constexpr (Rop == 0xCC) {
        copySource(dst, src, n);
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t s = readsS ? src[i] : 0, d = readsD ? dst[i] : 0;
            dst[i] = combine<Rop>(p, s, d) & kColourBits;
        }
    }
}

// Writes n brush entries of a pattern row starting at column into out, each ANDed with mask: the
// first period entry by entry, then by doubling copies (each a whole number of periods). Returns
// the column that follows.
uint32_t replicatePattern(uint32_t* out, uint32_t n, const uint32_t* row, uint32_t width, uint32_t column,
                          uint32_t mask)
{
    uint32_t first = std::min(n, width);
    for (uint32_t i = 0; i < first; ++i) {
        out[i] = row[column] & mask;
        if (++column == width) column = 0;
    }
    for (uint32_t filled = first; filled < n;) {
        uint32_t more = std::min(filled, n - filled);
        std::memcpy(out + filled, out, more * sizeof(uint32_t));
        filled += more;
    }
    return static_cast<uint32_t>((column + (n - first)) % width);
}

bool hasTransparentEntry(const uint32_t* row, uint32_t width)
{
    return std::find(row, row + width, kTransparentEntry) != row + width;
}

// The brush comes in runs of replicated pattern entries, so the pixel loop itself is the solid one's
// with P read from the run. Where an entry is transparent the pixel keeps its destination.
template <unsigned Rop, bool Transparent>
void patternLoop(const RopBltArgs& a)
{
    constexpr bool readsS = ropReadsSource(Rop), readsD = ropReadsDestination(Rop);
    constexpr uint32_t kRun = 1024;
    const uint32_t n = a.count, width = a.patternWidth;
    const uint32_t* row = a.patternRow;
    uint32_t* __restrict dst = a.destination;
    const uint32_t* __restrict src = a.source;
    uint32_t column = a.x % width;
    if constexpr (Rop == 0xF0 && !Transparent) {
        replicatePattern(dst, n, row, width, column, kColourBits);  // the brush alone: the row is the pattern
        return;
    }
    alignas(32) uint32_t brush[kRun];
    for (uint32_t done = 0; done < n; done += kRun) {
        const uint32_t m = std::min(kRun, n - done);
        column = replicatePattern(brush, m, row, width, column, ~0u);
        uint32_t* __restrict out = dst + done;
        const uint32_t* __restrict in = readsS ? src + done : nullptr;
        for (uint32_t i = 0; i < m; ++i) {
            uint32_t p = brush[i], s = readsS ? in[i] : 0, d = (readsD || Transparent) ? out[i] : 0;
            uint32_t r = combine<Rop>(p, s, d) & kColourBits;
            if constexpr (Transparent) r = p == kTransparentEntry ? d : r;
            out[i] = r;
        }
    }
}

void blackness(const RopBltArgs& a) { std::fill_n(a.destination, a.count, 0u); }

void whiteness(const RopBltArgs& a) { std::fill_n(a.destination, a.count, 0xFFFFFFFFu); }

void leaveDestination(const RopBltArgs&) {}

// A pattern with a transparent entry needs the destination under it: its own loops.
enum class BrushKind { Solid, Pattern, TransparentPattern };

template <unsigned Rop, BrushKind Brush>
constexpr RowLoop loopFor()
{
    if constexpr (Rop == 0x00) return blackness;
    else if constexpr (Rop == 0xFF) return whiteness;
    else if constexpr (Rop == 0xAA) return leaveDestination;
    else if constexpr (Brush != BrushKind::Solid && ropReadsBrush(Rop))
        return patternLoop<Rop, Brush == BrushKind::TransparentPattern>;
    else return solidLoop<Rop>;
}

template <BrushKind Brush, std::size_t... Codes>
constexpr std::array<RowLoop, 256> buildTable(std::index_sequence<Codes...>)
{
    return {loopFor<Codes, Brush>()...};
}

constexpr auto kSolidLoops = buildTable<BrushKind::Solid>(std::make_index_sequence<256>());
constexpr auto kPatternLoops = buildTable<BrushKind::Pattern>(std::make_index_sequence<256>());
constexpr auto kTransparentPatternLoops = buildTable<BrushKind::TransparentPattern>(std::make_index_sequence<256>());

}  // namespace

int Rop3Blt24(const RopBltArgs* args)
{
    const RopBltArgs& a = *args;
    if (a.count == 0) return 1;
    bool pattern = isPatternBrush(a.brushColor) && ropReadsBrush(a.rop);
    // A pattern brush whose pattern could not be built has nothing to draw with.
    if (pattern && (!a.patternRow || a.patternWidth == 0)) return 1;
    if (!pattern) kSolidLoops[a.rop](a);
    else if (hasTransparentEntry(a.patternRow, a.patternWidth)) kTransparentPatternLoops[a.rop](a);
    else kPatternLoops[a.rop](a);
    return 1;
}

}  // namespace render
