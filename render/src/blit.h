// The bit-block transfer command: the five source layouts of a BitBlt entry turned into band rows
// for the ternary raster-operation engine. McmdBitBlt itself is declared with the other handlers.
#pragma once

#include <cstdint>

#include "base/endian.h"

struct SorterDC;

namespace render {

enum BltLayout : uint8_t {
    BLT_LAYOUT_MONO = 1,
    BLT_LAYOUT_GLYPH = 2,
    BLT_LAYOUT_GRAY_STRETCH = 3,
    BLT_LAYOUT_RGB_STRETCH = 4,
    BLT_LAYOUT_MONO_STRETCH = 5,
};

// The converters: 1 when done (also when clipping leaves nothing), 0 when the entry is refused
// (rows beyond the band height, or source reads beyond the block or the row buffers).
int BltMonoColors(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand);
int BltGlyphMask(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand);
int BltGrayStretch(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand);
int BltRgbStretch(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand);
int BltMonoStretch(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand);

// Expands count 1-bit pixels into 3-byte pixels: colourOne's bytes 16-23, 8-15, 0-7 for a 1 bit,
// colourZero's for a 0 bit. Returns the count.
uint16_t ExpandMonoRow24(const uint8_t* bits, uint16_t count, uint32_t colourOne, uint32_t colourZero, uint8_t* out);

}  // namespace render
