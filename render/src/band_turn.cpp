// Band turning.
#include "band_turn.h"

#include <array>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "page_store.h"
#include "sorter_dc.h"

namespace render {
namespace {

// Per-byte tables that reverse the order of the pixels inside a byte at 1, 2 and 4 bits per pixel.
constexpr std::array<uint8_t, 256> reverseTable(int bits)
{
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int i = 0; i < 8; i += bits) r |= ((v >> i) & ((1 << bits) - 1)) << (8 - bits - i);
        table[v] = static_cast<uint8_t>(r);
    }
    return table;
}
constexpr auto kReverse1 = reverseTable(1);
constexpr auto kReverse2 = reverseTable(2);
constexpr auto kReverse4 = reverseTable(4);

const std::array<uint8_t, 256>& tableFor(int bits) { return bits == 4 ? kReverse4 : bits == 2 ? kReverse2 : kReverse1; }

}  // namespace

// Reverses the pixels inside every byte of a 64-bit word: swap 1-bit, then 2-bit, then 4-bit groups,
// starting at the pixel size (so 4-bit pixels only swap nibbles).
inline uint64_t reversePixels(uint64_t v, int bits)
{
    if (bits <= 1) v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    if (bits <= 2) v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    return ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
}

inline uint64_t load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

#if defined(__x86_64__)
// Pixel order reversed inside one nibble (bits of 1-bit pixels, the two 2-bit pixels, nothing for
// 4-bit pixels, whose swap is the nibble swap itself), as two 32-byte lookups: low nibble in, high
// nibble out, and high nibble in, low nibble out.
struct NibbleTables {
    alignas(32) std::array<uint8_t, 32> high;
    alignas(32) std::array<uint8_t, 32> low;
};

constexpr NibbleTables makeNibbleTables(int bits)
{
    NibbleTables t{};
    for (int v = 0; v < 16; ++v) {
        int r = v;
        if (bits == 1) r = ((v & 1) << 3) | ((v & 2) << 1) | ((v & 4) >> 1) | ((v & 8) >> 3);
        if (bits == 2) r = ((v & 3) << 2) | (v >> 2);
        t.high[v] = t.high[v + 16] = static_cast<uint8_t>(r << 4);
        t.low[v] = t.low[v + 16] = static_cast<uint8_t>(r);
    }
    return t;
}

constexpr NibbleTables nibbleTables[3] = {makeNibbleTables(1), makeNibbleTables(2), makeNibbleTables(4)};

__attribute__((target("avx2"))) inline __m256i turnAvx2(__m256i v, __m256i reverseBytes, __m256i nibble,
                                                        __m256i toHigh, __m256i toLow)
{
    v = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, reverseBytes), 0x4E);
    __m256i lo = _mm256_and_si256(v, nibble), hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
    return _mm256_or_si256(_mm256_shuffle_epi8(toHigh, lo), _mm256_shuffle_epi8(toLow, hi));
}

// Thirty-two bytes from each side at a time: the byte order reversed across the register, then the
// pixels inside each byte through two nibble lookups. Returns how many bytes of each side it did.
__attribute__((target("avx2"))) size_t swapTurnedAvx2(uint8_t* front, uint8_t* backEnd, size_t n, int bitsPerPixel)
{
    const NibbleTables& t = nibbleTables[bitsPerPixel == 1 ? 0 : bitsPerPixel == 2 ? 1 : 2];
    const __m256i toHigh = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.high.data()));
    const __m256i toLow = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.low.data()));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i reverseBytes = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                                  15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        auto* f = reinterpret_cast<__m256i*>(front + i);
        auto* b = reinterpret_cast<__m256i*>(backEnd - i - 32);
        __m256i a = _mm256_loadu_si256(f), z = _mm256_loadu_si256(b);
        _mm256_storeu_si256(f, turnAvx2(z, reverseBytes, nibble, toHigh, toLow));
        _mm256_storeu_si256(b, turnAvx2(a, reverseBytes, nibble, toHigh, toLow));
    }
    return i;
}
#endif

// For i below n, front[i] and backEnd[-1 - i] change places, each with its pixels reversed. The
// two ranges must not overlap.
void swapTurned(uint8_t* front, uint8_t* backEnd, size_t n, int bitsPerPixel)
{
    size_t i = 0;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) i = swapTurnedAvx2(front, backEnd, n, bitsPerPixel);
#endif
    // Eight bytes at a time: byte order reversed, then the pixels inside each byte.
    for (; i + 8 <= n; i += 8) {
        uint64_t a = load64(front + i), z = load64(backEnd - i - 8);
        store64(front + i, reversePixels(__builtin_bswap64(z), bitsPerPixel));
        store64(backEnd - i - 8, reversePixels(__builtin_bswap64(a), bitsPerPixel));
    }
    const auto& table = tableFor(bitsPerPixel);
    for (; i < n; ++i) {
        uint8_t a = front[i], z = backEnd[-1 - static_cast<ptrdiff_t>(i)];
        front[i] = table[z];
        backEnd[-1 - static_cast<ptrdiff_t>(i)] = table[a];
    }
}

void RotatePlane180(uint8_t* plane, size_t bytes, int bitsPerPixel)
{
    swapTurned(plane, plane + bytes, bytes / 2, bitsPerPixel);
    if (bytes % 2) plane[bytes / 2] = tableFor(bitsPerPixel)[plane[bytes / 2]];  // the middle byte
}

void TurnPlane180(uint8_t* plane, size_t lineBytes, size_t lines, size_t contentBytes, int bitsPerPixel)
{
    if (contentBytes >= lineBytes) {
        RotatePlane180(plane, lineBytes * lines, bitsPerPixel);
        return;
    }
    // Line y of the result is line (lines - 1 - y) turned: its content bytes, reversed with their
    // pixels, at the start, and the rest cleared. Lines are done in pairs from both ends.
    size_t pad = lineBytes - contentBytes;
    for (size_t top = 0, bottom = lines - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = plane + top * lineBytes;
        uint8_t* z = plane + bottom * lineBytes;
        swapTurned(a, z + contentBytes, contentBytes, bitsPerPixel);
        std::memset(a + contentBytes, 0, pad);
        std::memset(z + contentBytes, 0, pad);
    }
    if (lines % 2) {
        uint8_t* middle = plane + lines / 2 * lineBytes;
        RotatePlane180(middle, contentBytes, bitsPerPixel);
        std::memset(middle + contentBytes, 0, pad);
    }
}

void AlignLines(uint8_t* plane, size_t lineBytes, size_t lines, size_t contentBytes)
{
    if (contentBytes >= lineBytes) return;
    size_t shift = lineBytes - contentBytes;
    for (size_t y = 0; y < lines; ++y) {
        uint8_t* line = plane + y * lineBytes;
        std::memmove(line, line + shift, contentBytes);
        std::memset(line + contentBytes, 0, shift);
    }
}

void RotateBand180(SorterDC& dc)
{
    int bits = bitsPerPixel(dc);
    for (auto& plane : dc.bandPlanes)
        if (!plane.empty()) RotatePlane180(plane.data(), plane.size(), bits);
}

void RotateStoredBand180(SorterDC& dc)
{
    PageStore* store = dc.pageStore.get();
    if (!store) return;
    int bits = bitsPerPixel(dc);
    for (int p = 0; p < kStorePlanes; ++p)
        if (uint8_t* band = store->band(p, dc.wCurBandNo)) RotatePlane180(band, store->bandBytes(), bits);
}

namespace {

// Calls f(plane, line bytes, lines, content bytes) for every plane of the current band or of the
// current store band; the content is the page width's bytes (two pages wide in the store).
template <class F>
void forEachTurnedPlane(SorterDC& dc, bool storeBand, F f)
{
    int bits = bitsPerPixel(dc);
    uint32_t pageWidth = meta::PageInfo::wPageWidth::read(dc.PageInfo.data());
    if (storeBand) {
        PageStore* store = dc.pageStore.get();
        if (!store) return;
        size_t content = (2 * static_cast<size_t>(pageWidth) * bits + 7) / 8;
        for (int p = 0; p < kStorePlanes; ++p)
            if (uint8_t* band = store->band(p, dc.wCurBandNo)) f(band, store->lineBytes, store->bandHeight, content);
        return;
    }
    size_t lineBytes = static_cast<size_t>(dc.wBandWidth) * bits / 8;
    size_t content = (static_cast<size_t>(pageWidth) * bits + 7) / 8;
    for (auto& plane : dc.bandPlanes)
        if (!plane.empty() && lineBytes) f(plane.data(), lineBytes, plane.size() / lineBytes, content);
}

}  // namespace

void AlignRotatedLines(SorterDC& dc, bool storeBand)
{
    forEachTurnedPlane(dc, storeBand, [](uint8_t* plane, size_t lineBytes, size_t lines, size_t content) {
        AlignLines(plane, lineBytes, lines, content);
    });
}

void TurnBand180(SorterDC& dc, bool storeBand)
{
    int bits = bitsPerPixel(dc);
    forEachTurnedPlane(dc, storeBand, [bits](uint8_t* plane, size_t lineBytes, size_t lines, size_t content) {
        TurnPlane180(plane, lineBytes, lines, content, bits);
    });
}

void RotateBand90(const uint8_t* band, uint32_t width, uint32_t lines, uint32_t firstLine, uint8_t* page,
                  uint32_t pageWidth, uint32_t pageLines, int bitsPerPixel)
{
    const uint32_t bits = static_cast<uint32_t>(bitsPerPixel), mask = (1u << bits) - 1;
    const size_t bandLineBytes = (static_cast<size_t>(width) * bits + 7) / 8;
    const size_t pageLineBytes = (static_cast<size_t>(pageWidth) * bits + 7) / 8;
    for (uint32_t y = 0; y < lines; ++y) {
        uint32_t column = firstLine + y;
        if (column >= pageWidth) break;
        const uint32_t at = (pageWidth - 1 - column) * bits;
        const uint8_t* row = band + y * bandLineBytes;
        for (uint32_t x = 0; x < width && x < pageLines; ++x) {
            uint32_t bit = x * bits;
            uint32_t level = (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
            if (level) page[x * pageLineBytes + at / 8] |= static_cast<uint8_t>(level << (8 - bits - at % 8));
        }
    }
}

}  // namespace render
