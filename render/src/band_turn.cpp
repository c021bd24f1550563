// Band turning.
#include "band_turn.h"

#include <array>
#include <cstring>
#include <utility>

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

void RotatePlane180(uint8_t* plane, size_t bytes, int bitsPerPixel)
{
    const auto& table = tableFor(bitsPerPixel);
    size_t i = 0, j = bytes;
    // Eight bytes from each end at a time: byte order reversed, then the pixels inside each byte.
    while (j - i >= 16) {
        uint64_t front = load64(plane + i), back = load64(plane + j - 8);
        store64(plane + i, reversePixels(__builtin_bswap64(back), bitsPerPixel));
        store64(plane + j - 8, reversePixels(__builtin_bswap64(front), bitsPerPixel));
        i += 8;
        j -= 8;
    }
    while (i + 1 < j) {
        --j;
        uint8_t a = plane[i], b = plane[j];
        plane[i] = table[b];
        plane[j] = table[a];
        ++i;
    }
    if (i + 1 == j) plane[i] = table[plane[i]];  // the middle byte of an odd count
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

void AlignRotatedLines(SorterDC& dc, bool storeBand)
{
    int bits = bitsPerPixel(dc);
    uint32_t pageWidth = meta::u16At(dc.PageInfo.data(), meta::page::wPageWidth);
    if (storeBand) {
        PageStore* store = dc.pageStore.get();
        if (!store) return;
        size_t content = (2 * static_cast<size_t>(pageWidth) * bits + 7) / 8;
        for (int p = 0; p < kStorePlanes; ++p)
            if (uint8_t* band = store->band(p, dc.wCurBandNo))
                AlignLines(band, store->lineBytes, store->bandHeight, content);
        return;
    }
    size_t lineBytes = static_cast<size_t>(dc.wBandWidth) * bits / 8;
    size_t content = (static_cast<size_t>(pageWidth) * bits + 7) / 8;
    for (auto& plane : dc.bandPlanes)
        if (!plane.empty() && lineBytes) AlignLines(plane.data(), lineBytes, plane.size() / lineBytes, content);
}

void RotateBand90(const uint8_t* band, uint32_t width, uint32_t lines, uint32_t firstLine, uint8_t* page,
                  uint32_t pageWidth, uint32_t pageLines)
{
    uint32_t bandLineBytes = (width + 7) / 8, pageLineBytes = (pageWidth + 7) / 8;
    for (uint32_t y = 0; y < lines; ++y) {
        uint32_t column = firstLine + y;
        if (column >= pageWidth) break;
        uint32_t px = pageWidth - 1 - column;
        for (uint32_t x = 0; x < width && x < pageLines; ++x) {
            if (!((band[y * bandLineBytes + x / 8] >> (7 - x % 8)) & 1)) continue;
            page[static_cast<size_t>(x) * pageLineBytes + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
        }
    }
}

}  // namespace render
