// The row delta coder: each row (the line and four zero bytes) as white, a repeat of the row
// above, a raw first row, or commands of unchanged offsets, literal bytes and repeated bytes.
#pragma once

#include <cstdint>

#include "band_coder.h"

namespace render {

// Row codes.
inline constexpr uint8_t kRowWhite = 0x80;
inline constexpr uint8_t kRowRepeat = 0xC0;
inline constexpr uint8_t kRowRaw = 0xE0;
inline constexpr uint8_t kRowDelta = 0x40;

// The row delta coding of a band plane.
class RowDeltaCoder final : public BandCoder {
public:
    std::optional<uint32_t> code(const PlaneRows& plane, std::span<uint8_t> out) const override;
};

}  // namespace render
