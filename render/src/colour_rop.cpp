// The COLOR_ROP meta command: colour word, raster code, watermark state, and the brush pattern
// expanded from the ColorRop Data block.
#include <algorithm>
#include <cstring>

#include "diagnostics.h"
#include "meta_commands.h"
#include "rasgraf.h"
#include "sorter_dc.h"

namespace render {
namespace {

// Raster codes that do not read a source: the bitmap command need not look at its bits.
bool noSource(uint8_t rop3)
{
    switch (rop3) {
    case 0x05: case 0x0A: case 0x0F: case 0x50: case 0x55: case 0x5F:
    case 0xA0: case 0xA5: case 0xAF: case 0xF0: case 0xF5: case 0xFA: return true;
    default: return false;
    }
}

// Brushes larger than this are refused: the driver's brushes are small tiles, and each bitmap
// pixel becomes 16 pattern pixels.
constexpr uint64_t kMaxBrushPixels = 256 * 256;

// The size of the brush entry at `offset`, or 0 when it does not fit in the block.
uint32_t entrySize(const BlockCursor& block, uint32_t offset)
{
    if (offset > block.length || block.length - offset < meta::brush::kHeadSize) return 0;
    const uint8_t* entry = block.data + offset;
    uint64_t size = meta::brush::kHeadSize + static_cast<uint64_t>(meta::u16At(entry, meta::brush::wHeight)) *
                                                 meta::u16At(entry, meta::brush::wRowBytes);
    return size <= block.length - offset ? static_cast<uint32_t>(size) : 0;
}

// Records where each of the first 1,024 brushes starts; the walk for later brushes goes on from
// where this stopped.
void IndexBrushEntries(SorterDC& dc)
{
    const BlockCursor& block = dc.blocks[static_cast<int>(meta::Block::ColorRop)];
    uint32_t offset = meta::kTagSize, count = 0;
    while (count < kIndexedBrushes) {
        uint32_t size = entrySize(block, offset);
        if (!size) break;
        dc.brushIndex[count++] = offset;
        offset += size;
    }
    dc.dwBrushesIndexed = count;
    dc.dwBrushIndexEnd = offset;
}

// The offset of brush k's entry, or 0 when the block holds no such brush.
uint32_t findBrush(SorterDC& dc, uint32_t k)
{
    dc.dwBrushAsked = k;
    if (k == 0) return 0;
    if (k <= kIndexedBrushes) return k <= dc.dwBrushesIndexed ? dc.brushIndex[k - 1] : 0;
    if (dc.dwBrushesIndexed < kIndexedBrushes) return 0;
    const BlockCursor& block = dc.blocks[static_cast<int>(meta::Block::ColorRop)];
    uint32_t offset = dc.dwBrushIndexEnd;
    for (uint32_t i = 0; i < k - kIndexedBrushes; ++i) {
        uint32_t size = entrySize(block, offset);
        if (!size) return 0;  // the walk stops at the block's end
        dc.dwBrushOverflow = offset;
        offset += size;
    }
    return dc.dwBrushOverflow;
}

// Expands a brush entry into the pattern: each bitmap pixel a 4 x 4 block of the foreground or the
// background. False when there is no pattern afterwards.
bool BuildBrushPattern(SorterDC& dc, const uint8_t* entry, uint32_t foreground, uint32_t background)
{
    FreeBrushPattern(dc);
    uint32_t width = meta::u16At(entry, meta::brush::wWidth), height = meta::u16At(entry, meta::brush::wHeight);
    uint32_t rowBytes = meta::u16At(entry, meta::brush::wRowBytes);
    if (!width || !height || static_cast<uint64_t>(width) * height > kMaxBrushPixels) return false;
    uint32_t rows = height * 4, rowPixels = width * 4;
    if (!dc.pattern.reallocate(rows * rowPixels * 4)) return false;
    dc.dwPatternRows = rows;
    dc.dwPatternRowPixels = rowPixels;
    // Other kinds carry no bitmap the renderer can use: their pattern stays 0.
    if (entry[meta::brush::bKind] != meta::brush::kKindMonochrome || rowBytes < (width + 7) / 8) return true;
    const uint8_t* bitmap = entry + meta::brush::kHeadSize;
    auto* pixels = reinterpret_cast<uint32_t*>(dc.pattern.data());
    for (uint32_t j = 0; j < rows; ++j) {
        uint32_t* row = pixels + static_cast<size_t>(j) * rowPixels;
        for (uint32_t k = 0; k < width; ++k)
            std::fill_n(row + k * 4, 4, GetBrushBit(bitmap, rowBytes, j / 4, k) ? foreground : background);
    }
    return true;
}

}  // namespace

void FreeBrushPattern(SorterDC& dc)
{
    dc.pattern.reset();
    dc.dwPatternRows = dc.dwPatternRowPixels = 0;
}

int McmdColorRop(SorterDC& dc, const uint8_t* command)
{
    const BlockCursor& block = dc.blocks[static_cast<int>(meta::Block::ColorRop)];
    if (!dc.bBrushIndexBuilt && block.length > meta::kTagSize) {
        IndexBrushEntries(dc);
        dc.bBrushIndexBuilt = 1;
    }
    uint32_t word = meta::u32At(command, meta::mcmd::dwColor);
    dc.dwColorWord = word;
    dc.bRop3 = command[meta::mcmd::bRop3];
    dc.bNoSource = noSource(dc.bRop3) ? 1 : 0;
    bool watermark = command[meta::mcmd::bFlags] & meta::mcmd::kFlagWatermark;
    dc.bWatermark = watermark ? 1 : 0;
    dc.dwWatermarkColor = watermark ? word : 0;
    if (!meta::isBrushWord(word)) return 1;

    uint32_t k = word & 0xFFFFFF;
    uint32_t offset = dc.bBrushIndexBuilt ? findBrush(dc, k) : 0;
    if (!offset) {
        FreeBrushPattern(dc);
        DbgLogFile(&dc, 0, "COLOR_ROP: brush %u is not in the ColorRop Data block; its fills draw nothing", k);
        return 1;
    }
    const uint8_t* entry = block.data + offset;
    uint32_t foreground = meta::u32At(entry, meta::brush::dwForeground);
    bool transparent = (word >> 24) == 2 && command[meta::mcmd::bBackgroundMode] == 1;
    uint32_t background = transparent ? kTransparent : meta::u32At(entry, meta::brush::dwBackground);
    if (!BuildBrushPattern(dc, entry, foreground, background))
        DbgLogFile(&dc, 0, "COLOR_ROP: no pattern for brush %u; its fills draw nothing", k);
    return 1;
}

}  // namespace render
