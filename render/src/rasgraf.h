// Drawing into the band of 32-bit pixels: the span records and the 32 binary raster span operations,
// the watermark painter, and the span drawers of the vector and glyph commands.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

struct SorterDC;

namespace render {

// Band pixels are host u32s whose bytes 0..3 are red, green, blue and the object tag: the band
// tap and the colour conversion read them as bytes.
static_assert(std::endian::native == std::endian::little);

// Object tags in the top byte of a band pixel.
inline constexpr uint32_t kTagVector = 0x01000000;
inline constexpr uint32_t kTagGlyph = 0x02000000;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;  // a cleared pixel
// A brush's transparent background: pattern pixels of this value leave the destination alone.
inline constexpr uint32_t kTransparent = 0xFF000000;

// Untouched: never drawn (tag 0) or the white of a cleared band.
inline bool untouched(uint32_t pixel) { return (pixel >> 24) == 0 || pixel == kWhite; }

// The binary raster code (0 black .. 15 white) of a ternary raster code.
inline uint32_t binaryRop(uint8_t rop3) { return ((rop3 >> 6) * 4u) + ((rop3 >> 2) & 3u); }
inline constexpr uint32_t kRopNop = 10;

struct SolidSpan {
    SorterDC* dc;
    uint32_t* dest;     // the span's first pixel
    uint32_t color;     // colour word
    uint32_t count;
    uint32_t column;    // band column of the first pixel
    uint32_t pageLine;
};

struct PatternSpan {
    SorterDC* dc;
    uint32_t* dest;
    const uint32_t* patternRow;  // dc->dwPatternRowPixels pixels
    uint32_t count;
    uint32_t patternColumn;      // pattern entry of the first pixel (before the modulo)
    uint32_t column;
    uint32_t pageLine;
};

struct GlyphRun {
    SorterDC* dc;
    uint32_t* dest;
    uint32_t count;
    uint32_t column;
    uint32_t pageLine;
};

using SolidSpanOp = uint32_t (*)(const SolidSpan*);
using PatternSpanOp = uint32_t (*)(const PatternSpan*);

// Indexed by binary raster code; each is one pass over the span and returns its count.
extern const std::array<SolidSpanOp, 16> SolidSpanOps;
extern const std::array<PatternSpanOp, 16> PatternSpanOps;

// Kinds of PaintWatermarkSpan.
inline constexpr int kWatermarkPattern = 17, kWatermarkSolid = 18, kWatermarkGlyph = 19;
// Paints the watermark colour (tag 0) over a span record of the kind: solid, or the 4 x 4 dot
// every 12 pixels of page coordinates when the job's watermark fill byte is 0. Returns the count.
uint32_t PaintWatermarkSpan(const void* span, int kind);

// Draws a glyph bitmap (rows of ceil(width / 8) bytes) with its top at page line y into band `band`.
void DrawGlyph(SorterDC& dc, uint32_t* rgbBand, const uint8_t* bitmap, uint32_t band, uint32_t color, uint32_t W,
               uint32_t H, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// Span drawers of the vector commands, for band line y, columns [x0, x1) already clipped to the band.
void DrawSpanSolid(SorterDC& dc, uint32_t y, uint32_t x0, uint32_t x1);
void DrawSpanPattern(SorterDC& dc, uint32_t y, uint32_t x0, uint32_t x1);

// Bit k of row j of a monochrome bitmap, most significant bit first.
inline bool GetBrushBit(const uint8_t* bitmap, uint32_t rowBytes, uint32_t j, uint32_t k)
{
    return (bitmap[static_cast<size_t>(j) * rowBytes + k / 8] & (0x80u >> (k % 8))) != 0;
}

}  // namespace render

namespace render {

// Rectangle fills of band lines [y, y + lines) from column x, already clipped to the band, with the
// current colour word and raster code.
void FillRectSolid(SorterDC& dc, uint32_t x, uint32_t y, uint32_t width, uint32_t lines);
void FillRectPattern(SorterDC& dc, uint32_t x, uint32_t y, uint32_t width, uint32_t lines);

}  // namespace render
