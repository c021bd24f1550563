// The JBIG1 plane coder: the subset of ITU-T T.82 the printer decodes (one layer, one bit plane,
// two-line template, typical prediction, one stripe per band, no BIH) ending in ESC SDNORM.
#pragma once

#include <cstddef>
#include <cstdint>

#include "band_coder.h"

struct SorterDC;

namespace render {

// Where coded bytes go: a destination of known room and the running total. Bytes past the room are
// counted but not written; `overflow` tells the caller the band did not fit.
struct JbigSink {
    uint8_t* destination = nullptr;
    uint32_t capacity = 0;
    uint32_t total = 0;
    bool overflow = false;
};

using JbigCallback = uint32_t (*)(const uint8_t* buffer, uint32_t length, JbigSink* sink);

// Copies one output buffer to the sink; returns the new total.
uint32_t JbigOutputCallback(const uint8_t* buffer, uint32_t length, JbigSink* sink);

// Codes `lines` lines of bitsPerLine pixels (bitsPerLine a multiple of 8) in stripes of
// linesPerStripe lines; each stripe's buffers go to the callback in order. Returns 1, 0 on bad sizes.
int jbig_encode_plane(int bitsPerLine, int lines, int linesPerStripe, const uint8_t* data, JbigSink* sink,
                      JbigCallback callback);

// A band plane as one JBIG1 stripe. An all-white plane is not coded at all: its band header counts
// two bytes and the stripe end follows it.
class JbigCoder final : public BandCoder {
public:
    std::optional<uint32_t> code(const PlaneRows& plane, std::span<uint8_t> out) const override;
    bool sendsWhitePlaneAsHeader() const override { return true; }
};

// The same for a job's band (`bitsPerLine` a multiple of 8): the coded length, or 0 for a missing
// pointer, a non-positive size, or a band that does not fit.
uint32_t DJZCompressBand(SorterDC* job, const uint8_t* plane, uint8_t* out, uint32_t capacity, int bitsPerLine,
                         int lines);

}  // namespace render
