// Decoders of one band plane: JBIG1 through libjbig, the row delta coding, and raw planes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace prn {

enum class PlaneCoding { Raw = 0, RowDelta = 1, Jbig = 2, WordLz = 3 };

// The printer's JBIG1 planes carry no BIH: the band's geometry supplies it (width in pixels of one bit,
// one stripe per band).
std::vector<uint8_t> makeBih(uint32_t width, uint32_t lines);

// Each returns the plane as lines of lineBytes bytes, or nullopt when the data does not decode to
// exactly that many lines.
std::optional<std::vector<uint8_t>> decodeJbigPlane(std::span<const uint8_t> data, uint32_t lineBytes, uint32_t lines);
std::optional<std::vector<uint8_t>> decodeRowDeltaPlane(std::span<const uint8_t> data, uint32_t lineBytes,
                                                         uint32_t lines);
std::optional<std::vector<uint8_t>> decodeWordLzPlane(std::span<const uint8_t> data, uint32_t lineBytes,
                                                       uint32_t lines);

// Tries the given coding, or, without one: word LZ (data starting with a head and the start marker),
// JBIG1 (data ending in 0xFF 0x02), then row delta, then raw.
std::optional<std::vector<uint8_t>> decodePlane(std::span<const uint8_t> data, uint32_t lineBytes, uint32_t lines,
                                                std::optional<PlaneCoding> coding);

}  // namespace prn
