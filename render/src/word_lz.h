// The word-delta LZ coder: each line coded against the line above as 16-bit words: unchanged words
// skipped, changed runs as copies from earlier in the line or as literals. Used for the booklet
// store bands and the debug page capture.
#pragma once

#include <cstdint>

namespace render {

inline constexpr uint32_t kLzDoesNotFit = 0xFFFFFFFF;
inline constexpr uint16_t kLzFiller = 0x00FE;
inline constexpr uint16_t kLzMarker0 = 0x3F00;
inline constexpr uint16_t kLzMarker1 = 0xFFFF;

// Codes sourceBytes / lineBytes whole lines (lineBytes a multiple of 4) into out. `reference` is a
// scratch of at least lineBytes bytes (cleared here). Returns the coded length, a multiple of 16,
// or kLzDoesNotFit as soon as a line might not fit. All working state lives in the call.
uint32_t CompressWordLZ(const uint8_t* source, uint32_t sourceBytes, uint8_t* out, uint32_t capacity,
                        uint32_t lineBytes, uint8_t* reference, bool endFlag);

// The 6-bit code of a byte (both nibbles among 0,1,3,7,8,C,E,F), or -1.
int LzByteCode(uint8_t byte);

}  // namespace render
