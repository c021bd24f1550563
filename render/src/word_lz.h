// The word-delta LZ coder: each line coded against the line above as 16-bit words: unchanged words
// skipped, changed runs as copies from earlier in the line or as literals. Used for the booklet
// store bands and the debug page capture.
#pragma once

#include <cstdint>

#include "band_coder.h"

namespace render {

inline constexpr uint16_t kLzFiller = 0x00FE;
inline constexpr uint16_t kLzMarker0 = 0x3F00;
inline constexpr uint16_t kLzMarker1 = 0xFFFF;

// The word-delta coding of a band plane whose row bytes are a multiple of 4; its length is a multiple
// of 16. It gives up as soon as a line might not fit. With `endFlag` the coding closes with the end
// record (the page's last band).
class WordLzCoder final : public BandCoder {
public:
    explicit WordLzCoder(bool endFlag) : endFlag_(endFlag) {}
    std::optional<uint32_t> code(const PlaneRows& plane, std::span<uint8_t> out) const override;

private:
    bool endFlag_;
};

// The 6-bit code of a byte (both nibbles among 0,1,3,7,8,C,E,F), or -1.
int LzByteCode(uint8_t byte);

}  // namespace render
