// Test planes for the band coders and the coders called as the band end calls them.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "jbig_coder.h"
#include "row_delta.h"
#include "sorter_dc.h"
#include "word_lz.h"

namespace coder_planes {

// Builds repeatable test planes and runs the three band coders on them, handing back just the
// coded bytes. makePlane packs the rows without padding; jbig, rowDelta and wordLz then give their
// coder an oversized buffer and cut it to the length reported. A coder that refuses leaves an
// empty vector, so that is what a caller has to check for.
struct Plane {
    uint32_t lineBytes, lines;
    std::vector<uint8_t> bytes;
};

// The generator is seeded anew on each call, so equal arguments give equal bytes. A kind outside 0
// to 5 leaves the plane all zero.
inline Plane makePlane(uint32_t lineBytes, uint32_t lines, int kind, uint32_t seed)
{
    Plane p{lineBytes, lines, std::vector<uint8_t>(size_t(lineBytes) * lines, 0)};
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < lineBytes; ++x) {
            uint8_t& b = p.bytes[size_t(y) * lineBytes + x];
            switch (kind) {
            case 0: b = 0; break;                                                  // white
            case 1: b = static_cast<uint8_t>(rng()); break;                        // noise
            case 2: b = (rng() % 100) == 0 ? static_cast<uint8_t>(1u << (rng() % 8)) : 0; break;  // sparse
            case 3: b = (y / 8 % 2) ? 0xFF : 0x00; break;                          // stripes
            // Both bounds are strict: 40 bytes a line give ink in bytes 14 to 19 from row 4 down,
            // 4 bytes a line give none.
            case 4: b = (x > lineBytes / 3 && x < lineBytes / 2 && y > 3) ? 0xFF : 0; break;  // a block
            case 5: b = static_cast<uint8_t>(y % 5 == 0 ? 0xFF : 0x0F); break;     // 0xFF-heavy
            }
        }
    return p;
}

inline std::vector<uint8_t> jbig(const Plane& p)
{
    SorterDC dc;
    std::vector<uint8_t> out(p.bytes.size() * 2 + 64);
    // The width is passed in pixels, eight to a byte.
    uint32_t n = render::DJZCompressBand(&dc, p.bytes.data(), out.data(), static_cast<uint32_t>(out.size()),
                                         static_cast<int>(p.lineBytes * 8), static_cast<int>(p.lines));
    out.resize(n);
    return out;
}

inline std::vector<uint8_t> rowDelta(const Plane& p)
{
    std::vector<uint8_t> out(p.bytes.size() * 2 + size_t(p.lines) * 8 + 64);
    out.resize(render::RowDeltaCoder().code({p.bytes.data(), p.lineBytes, p.lines}, out).value_or(0));
    return out;
}


inline std::vector<uint8_t> wordLz(const Plane& p, bool end)
{
    // Short lines carry a head, fillers and the marker each, so the room is generous here.
    std::vector<uint8_t> out(2 * p.bytes.size() + 32 * size_t(p.lines) + 64);
    out.resize(render::WordLzCoder(end).code({p.bytes.data(), p.lineBytes, p.lines}, out).value_or(0));
    return out;
}

}  // namespace coder_planes
