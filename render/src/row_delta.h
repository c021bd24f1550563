// The row delta coder: each row (the line and four zero bytes) as white, a repeat of the row
// above, a raw first row, or commands of unchanged offsets, literal bytes and repeated bytes.
#pragma once

#include <cstdint>

namespace render {

// Row codes.
inline constexpr uint8_t kRowWhite = 0x80;
inline constexpr uint8_t kRowRepeat = 0xC0;
inline constexpr uint8_t kRowRaw = 0xE0;
inline constexpr uint8_t kRowDelta = 0x40;

// Codes `lines` lines of lineBytes bytes into out (room for capacity bytes). Returns the coded
// length, or 0 when the band does not fit.
uint32_t CompressRowRLE(const uint8_t* plane, uint8_t* out, uint32_t capacity, uint32_t lineBytes, uint32_t lines);

}  // namespace render
