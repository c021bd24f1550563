// The ternary raster-operation engine: one row of band pixels combined with a source row and the brush.
#pragma once

#include <cstdint>

struct SorterDC;

namespace render {

// One line of a bit-block transfer. The converter resolves the brush of the current COLOR_ROP once per
// command: brushColor is its colour word, and when that word names a pattern, patternRow points at the
// pattern row of this page line and patternWidth gives its entries.
struct RopBltArgs {
    const SorterDC* context = nullptr;
    const uint32_t* source = nullptr;
    uint32_t* destination = nullptr;
    uint8_t rop = 0xCC;
    const uint32_t* patternRow = nullptr;
    uint32_t count = 0;
    uint32_t x = 0;
    uint32_t brushColor = 0;
    uint32_t patternWidth = 0;
};

// A colour word whose top byte is 2 to 9 names the brush pattern; any other word is a solid colour.
constexpr bool isPatternBrush(uint32_t colorWord) { return (colorWord >> 24) >= 2 && (colorWord >> 24) <= 9; }

// What a raster code reads: the brush (P), the source (S) and the destination (D).
constexpr bool ropReadsBrush(uint8_t rop) { return (rop >> 4) != (rop & 0xF); }
constexpr bool ropReadsSource(uint8_t rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
constexpr bool ropReadsDestination(uint8_t rop) { return ((rop >> 1) & 0x55) != (rop & 0x55); }

// Sets destination[i] for i < count from the brush, source[i] and destination[i] under the code:
// result bit = bit (4p + 2s + d) of the code, object tag 0. 0x00 and 0xFF write whole pixels, 0xAA
// leaves them. A pattern entry 0xFF000000 (transparent brush background) leaves its pixel. Always 1.
int Rop3Blt24(const RopBltArgs* args);

}  // namespace render
