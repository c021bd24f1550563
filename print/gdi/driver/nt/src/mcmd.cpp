// The meta command writers: each operand at its byte, multi-byte operands little-endian.
#include "mcmd.h"

#include <algorithm>

#include "base/endian.h"

namespace driver {
namespace {

MCMD_RECORD command(uint8_t opcode, uint8_t b1, uint8_t b2, uint8_t b3)
{
    // Bytes 4 to 7 start at zero, so operands a writer doesn't set go out as 0.
    return MCMD_RECORD{opcode, b1, b2, b3, 0, 0, 0, 0};
}

// Fits counts of 1 to 256 into one byte by storing one less: 256 becomes 255. Counts outside the
// range are clamped, so 0 is written as if it were 1.
uint8_t minusOne(int count) { return static_cast<uint8_t>(std::clamp(count, 1, 256) - 1); }

}  // namespace

MCMD_RECORD mcmdColorRop(uint8_t rop, uint8_t flags, uint8_t background, uint32_t operand)
{
    MCMD_RECORD cmd = command(meta::MCMD_OP_COLOR_ROP, rop, flags, background);
    ps::put_le32(cmd.data() + 4, operand);
    return cmd;
}

MCMD_RECORD mcmdBitBlt(uint8_t kind, uint32_t offset)
{
    MCMD_RECORD cmd = command(meta::MCMD_OP_BITBLT, kind, 0, 0);
    ps::put_le32(cmd.data() + 4, offset);
    return cmd;
}

MCMD_RECORD mcmdPixel(uint8_t line, uint16_t length, uint32_t offset)
{
    MCMD_RECORD cmd = command(meta::MCMD_OP_PIXEL, line, 0, 0);
    // The length takes bytes 2 and 3, which command() filled with zeros.
    ps::put_le16(cmd.data() + 2, length);
    ps::put_le32(cmd.data() + 4, offset);
    return cmd;
}

MCMD_RECORD mcmdScanline0(uint8_t line, uint16_t length, uint32_t offset)
{
    MCMD_RECORD cmd = command(meta::MCMD_OP_SCANLINE0, line, 0, 0);
    ps::put_le16(cmd.data() + 2, length);
    ps::put_le32(cmd.data() + 4, offset);
    return cmd;
}

MCMD_RECORD mcmdScanline1(uint8_t line, int spansPerLine, int lines, uint32_t offset)
{
    MCMD_RECORD cmd = command(meta::MCMD_OP_SCANLINE1, line, minusOne(spansPerLine), minusOne(lines));
    ps::put_le32(cmd.data() + 4, offset);
    return cmd;
}

MCMD_RECORD mcmdRectangle(uint8_t line, int lines, uint16_t left, uint16_t width)
{
    // Unlike in the pixel and scanline commands, the line sits in byte 2 here, and byte 1 stays 0.
    MCMD_RECORD cmd = command(meta::MCMD_OP_RECTANGLE, 0, line, minusOne(lines));
    ps::put_le16(cmd.data() + 4, left);
    ps::put_le16(cmd.data() + 6, width);
    return cmd;
}

MCMD_RECORD mcmdBandEnd(uint32_t cost, uint16_t commands, uint32_t bytes)
{
    // The mark is taken from the full cost, because the cost field below keeps only 16 bits:
    // 150001 is stored as 18929.
    MCMD_RECORD cmd = command(meta::MCMD_OP_BANDEND, cost > kHeavyBandCost ? 1 : 0, 0, 0);
    ps::put_le16(cmd.data() + 2, commands);
    ps::put_le16(cmd.data() + 4, static_cast<uint16_t>(bytes));
    ps::put_le16(cmd.data() + 6, static_cast<uint16_t>(cost));
    return cmd;
}

MCMD_RECORD mcmdText(uint32_t offset, uint16_t top, uint16_t left)
{
    // The offset has 31 bits, the top seven sharing byte 0 with the opcode; a larger one would run
    // into the opcode's high bit. 0x01234567 puts 0x01 into byte 0 and 0x67, 0x45, 0x23 into bytes
    // 1 to 3, the order textOffset reads back.
    offset = std::min(offset, kMaxTextOffset);
    MCMD_RECORD cmd = command(static_cast<uint8_t>(meta::MCMD_OP_TEXT | offset >> 24), static_cast<uint8_t>(offset),
                              static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset >> 16));
    ps::put_le16(cmd.data() + 4, top);
    ps::put_le16(cmd.data() + 6, left);
    return cmd;
}

void writeBandIndexEntry(uint8_t* out, bool readsDestination, uint32_t commands, uint32_t bytes, uint32_t cost)
{
    // Count, bytes and cost are kept here in full 32 bits, unlike the low words in the band-end
    // command.
    ps::put_le32(out + meta::bandindex::dwCombines, readsDestination ? 1 : 0);
    ps::put_le32(out + meta::bandindex::dwCommands, commands);
    ps::put_le32(out + meta::bandindex::dwBytes, bytes);
    ps::put_le32(out + meta::bandindex::dwCost, cost);
}

}  // namespace driver
