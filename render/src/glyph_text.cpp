// The TEXT meta command: one glyph bitmap of the Font Data block drawn into the current band.
#include <algorithm>

#include "diagnostics.h"
#include "meta_commands.h"
#include "rasgraf.h"
#include "sorter_dc.h"

namespace render {
namespace {

// Rows of the glyph that fall into band `band`: the first band row, the first glyph row and how many.
struct RowRange {
    uint32_t bandRow = 0, glyphRow = 0, rows = 0;
};

RowRange rowsInBand(uint32_t band, uint32_t H, uint32_t y, uint32_t height)
{
    RowRange r;
    uint32_t topBand = y / H, endBand = (y + height) / H;
    if (topBand == band) {
        r.bandRow = y % H;
        r.rows = endBand > band ? H - r.bandRow : height;
    } else if (topBand < band) {
        // A tall glyph started in an earlier band: the driver sends it again for every band it covers.
        r.glyphRow = H * (band - topBand) - y % H;
        if (r.glyphRow >= height) return {};
        r.rows = endBand > band ? H : (y + height) % H;
    }
    r.rows = std::min(r.rows, height - std::min(height, r.glyphRow));
    return r;
}

}  // namespace

void DrawGlyph(SorterDC& dc, uint32_t* rgbBand, const uint8_t* bitmap, uint32_t band, uint32_t color, uint32_t W,
               uint32_t H, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    if (x >= W || !H) return;
    RowRange range = rowsInBand(band, H, y, height);
    if (!range.rows) return;
    uint32_t rowBytes = (width + 7) / 8;
    // Pixels right of the band are clipped; the padding bits of a row inside the band are drawn.
    uint32_t lastColumn = std::min(W, x + rowBytes * 8);
    dc.drawnArea.mark(range.bandRow, range.bandRow + range.rows, x, lastColumn);
    uint32_t ink = (color & 0xFFFFFF) | kTagGlyph;
    if (dc.bRop) {
        uint32_t first = rgbBand[static_cast<size_t>(range.bandRow) * W + x];
        ink = (color & 0xFFFFFF) | (untouched(first) ? 0 : kTagVector);
    }
    for (uint32_t r = 0; r < range.rows; ++r) {
        uint32_t bandRow = range.bandRow + r;
        const uint8_t* bits = bitmap + static_cast<size_t>(range.glyphRow + r) * rowBytes;
        uint32_t* line = rgbBand + static_cast<size_t>(bandRow) * W;
        uint32_t pageLine = band * H + bandRow;
        if (dc.bWatermark) {
            // Watermark text is painted run by run, on the watermark's dot grid.
            uint32_t runStart = 0, runLength = 0;
            auto flush = [&]() {
                if (!runLength) return;
                GlyphRun run{&dc, line + runStart, runLength, runStart, pageLine};
                PaintWatermarkSpan(&run, kWatermarkGlyph);
                runLength = 0;
            };
            for (uint32_t column = x; column < lastColumn; ++column) {
                uint32_t k = column - x;
                if (bits[k / 8] & (0x80u >> (k % 8))) {
                    if (!runLength) runStart = column;
                    ++runLength;
                } else {
                    flush();
                }
            }
            flush();
            continue;
        }
        for (uint32_t byte = 0; byte < rowBytes; ++byte) {
            uint8_t b = bits[byte];
            if (!b) continue;
            uint32_t column = x + byte * 8;
            if (column >= lastColumn) break;
            uint32_t* out = line + column;
            uint32_t room = std::min<uint32_t>(8, lastColumn - column);
            for (uint32_t bit = 0; bit < room; ++bit)
                if (b & (0x80u >> bit)) out[bit] = ink;
        }
    }
}

int McmdText(SorterDC& dc, const uint8_t* command, int)
{
    uint32_t x = meta::u16At(command, meta::mcmd::wTextX);
    uint32_t y = meta::u16At(command, meta::mcmd::wTextPageLine);
    if (x >= dc.wBandWidth) return 1;
    uint32_t offset = meta::textOffset(command);
    if (offset == 0) return 1;
    BlockCursor& font = dc.blocks[static_cast<int>(meta::Block::Font)];
    if (!font.data || offset > font.length || font.length - offset < meta::glyph::kHeadSize) {
        DbgLogFile(&dc, 0, "TEXT: glyph record at %u lies past the Font Data block", offset);
        return 1;
    }
    const uint8_t* record = font.data + offset;
    uint32_t length = meta::glyphBitmapLength(record);
    uint32_t width = meta::u16At(record, meta::glyph::wWidth), height = meta::u16At(record, meta::glyph::wHeight);
    font.readPos = offset + meta::glyph::kHeadSize + length;
    uint64_t needed = static_cast<uint64_t>((width + 7) / 8) * height;
    uint64_t available = std::min<uint64_t>(length, font.length - offset - meta::glyph::kHeadSize);
    if (needed > available) {
        DbgLogFile(&dc, 0, "TEXT: glyph bitmap at %u runs past its record or the Font Data block", offset);
        return 1;
    }
    DrawGlyph(dc, reinterpret_cast<uint32_t*>(dc.rgbBand.data()), record + meta::glyph::kHeadSize, dc.wCurBandNo,
              dc.dwColorWord, dc.wBandWidth, dc.wBandHeight, x, y, width, height);
    return 1;
}

}  // namespace render
