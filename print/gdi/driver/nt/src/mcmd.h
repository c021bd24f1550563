// The 8-byte meta commands of the Meta Command block (MCMD_RECORD): one writer per opcode, the
// mix-to-ROP list, brush references and the band-end command.
#pragma once

#include <array>
#include <cstdint>

#include "render/meta_records.h"

namespace driver {

// One meta command as it lands in a band's command list: byte 0 the opcode, bytes 1..7 its operands.
using MCMD_RECORD = std::array<uint8_t, meta::kCommandSize>;
static_assert(sizeof(MCMD_RECORD) == 8);

// Background bytes of a colour command.
enum : uint8_t {
    MCMD_BK_NONE = 0,
    MCMD_BK_TRANSPARENT = 1,
    MCMD_BK_OPAQUE = 2,
    MCMD_BK_MARKED_FILL = 0xFF,   // the black fill between two XOR fills of a transparent image
};

inline constexpr uint8_t kColorFlagWatermark = 0x01;  // flags bit 0 of a colour command
inline constexpr uint8_t kWatermarkRop = 0x80;        // ROP byte of everything drawn as watermark
inline constexpr uint32_t kHeavyBandCost = 150000;    // band ends above this cost carry the heavy mark
inline constexpr uint32_t kMaxTextOffset = 0x7FFFFFFF;

// Ternary ROP that applies the two-operand mix (1 = black ... 16 = white) where the coverage is set and
// keeps the destination elsewhere; 0 for a mix outside 1..16.
constexpr uint8_t mixToRop(int mix)
{
    constexpr uint8_t kRops[16] = {0x22, 0x26, 0x2A, 0x2E, 0x62, 0x66, 0x6A, 0x6E,
                                   0xA2, 0xA6, 0xAA, 0xAE, 0xE2, 0xE6, 0xEA, 0xEE};
    return mix >= 1 && mix <= 16 ? kRops[mix - 1] : 0;
}

// A kind-2 brush on a transparent background keeps the pattern's holes: the ROP's top bits become 10.
constexpr uint8_t transparentBrushRop(uint8_t rop) { return static_cast<uint8_t>((rop & 0x3F) | 0x80); }

// Text is drawn opaque (0x0C) only with the opaque mix 0x0D0D, else merged onto the page (0xE2).
constexpr uint8_t textRop(uint32_t mix) { return mix == 0x0D0D ? 0x0C : 0xE2; }

// Brush reference (operand of a colour command): high byte the brush kind 2..9, low 24 bits the
// ordinal of the brush record in ColorRop Data, counted from 1. A high byte of 0 is a plain colour.
constexpr uint32_t brushReference(uint8_t kind, uint32_t ordinal) { return uint32_t{kind} << 24 | (ordinal & 0xFFFFFF); }
constexpr bool isBrushReference(uint32_t operand) { return (operand >> 24) >= 2 && (operand >> 24) <= 9; }
constexpr uint8_t brushKind(uint32_t operand) { return static_cast<uint8_t>(operand >> 24); }
constexpr uint32_t brushOrdinal(uint32_t operand) { return operand & 0xFFFFFF; }

// MCMD_OP_COLOR_ROP: the colour (0x00BBGGRR) or brush reference for the commands after it in the band.
MCMD_RECORD mcmdColorRop(uint8_t rop, uint8_t flags, uint8_t background, uint32_t operand);

// MCMD_OP_BITBLT: bitmap kind 1..5 and the offset of its BITBLT_RECORD in BitBlt Data.
MCMD_RECORD mcmdBitBlt(uint8_t kind, uint32_t offset);

// MCMD_OP_PIXEL: a coded pixel list of `length` bytes at `offset` in Graph Data, first pixel on `line`
// of the band.
MCMD_RECORD mcmdPixel(uint8_t line, uint16_t length, uint32_t offset);

// MCMD_OP_SCANLINE0: a coded span column of `length` bytes at `offset` in Graph Data.
MCMD_RECORD mcmdScanline0(uint8_t line, uint16_t length, uint32_t offset);

// MCMD_OP_SCANLINE1: `lines` lines of `spansPerLine` raw spans at `offset` in Graph Data (1..256 each).
MCMD_RECORD mcmdScanline1(uint8_t line, int spansPerLine, int lines, uint32_t offset);

// MCMD_OP_RECTANGLE: `lines` lines (1..256) from `line` of the band, `width` pixels from `left`.
MCMD_RECORD mcmdRectangle(uint8_t line, int lines, uint16_t left, uint16_t width);

// MCMD_OP_BANDEND: closes a band with its command count and the low words of its bytes and cost.
MCMD_RECORD mcmdBandEnd(uint32_t cost, uint16_t commands, uint32_t bytes);

// MCMD_OP_TEXT: a glyph record at `offset` in Font Data (at most kMaxTextOffset), its top on page line
// `top`, its left edge at `left`.
MCMD_RECORD mcmdText(uint32_t offset, uint16_t top, uint16_t left);

// The Font Data offset a TEXT command carries.
constexpr uint32_t textOffset(const MCMD_RECORD& cmd)
{
    return uint32_t{static_cast<uint8_t>(cmd[0] & 0x7F)} << 24 | uint32_t{cmd[3]} << 16 | uint32_t{cmd[2]} << 8 | cmd[1];
}

// The 16-byte band index entry MCMD_BANDINDEX, written at `out`.
void writeBandIndexEntry(uint8_t* out, bool readsDestination, uint32_t commands, uint32_t bytes, uint32_t cost);

}  // namespace driver
