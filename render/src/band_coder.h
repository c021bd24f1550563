// The band coders behind one interface: the rows of one plane in, their coding out.
//
// Each coder has its own file (jbig_coder, row_delta, word_lz); the band end takes the one CompressMode
// names from BandCoderFor. All report failure the same way: no value when the plane cannot be coded
// (no rows, no bytes to a row, a row the coder does not take) or its coding does not fit the room.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "render/meta_records.h"

namespace render {

// One plane of a band: `lines` rows of `rowBytes` bytes, one after the other.
struct PlaneRows {
    const uint8_t* rows = nullptr;
    uint32_t rowBytes = 0;
    uint32_t lines = 0;
};

class BandCoder {
public:
    virtual ~BandCoder() = default;
    // Writes the plane's coding at the start of `out` and returns its length; none on failure (the
    // bytes of `out` are then unspecified). Safe to call from several threads at once.
    virtual std::optional<uint32_t> code(const PlaneRows& plane, std::span<uint8_t> out) const = 0;
    // True when an all-white plane is sent as no data at all, its band header standing for it.
    virtual bool sendsWhitePlaneAsHeader() const { return false; }
};

// The coder of the band planes for a CompressMode: JBIG1 or row delta; none for any other mode, whose
// planes go out raw.
const BandCoder* BandCoderFor(meta::CompressMode mode);

}  // namespace render
