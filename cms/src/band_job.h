// One checked call, decoded from the records: what the conversion and the screening read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cms {

enum class SourceKind : std::uint8_t {
    Colour = 0,     // colour pixels to C, M, Y, K
    Indexed = 1,    // one byte a pixel through the tables to C, M, Y, K
    Grey = 2,       // one grey byte a pixel to K
    Luminance = 3,  // colour pixels to K by luminance
    TwoInkA = 4,    // colour pixels through the two-ink mapping
    TwoInkB = 5,
};

inline constexpr std::uint8_t kNoInkTag = 255;  // a cleared pixel of the band

struct BandJob {
    const std::uint8_t* source;  // first pixel of the first row
    std::size_t sourceStride;    // bytes from row to row
    bool fourBytePixels;         // else one byte a pixel, no tag
    bool redFirst;               // Cformat 1: red in byte 0, blue in byte 2
    SourceKind kind;
    std::uint16_t x, y;          // page position of the first pixel
    std::uint16_t width, height;
    int planes;                  // 4, or 1 for the K-only kinds
    bool dpi1200;                // table set 1
    std::uint8_t bitsExponent;   // 0: 1 bit, 1: 2 bits, 3: 8 bits (not screened)
    bool blackByKOnly;
    std::uint8_t balance[4];
    std::uint8_t contrast, saturation, gamma;

    std::size_t workRowBytes() const { return (width + 7u) & ~std::size_t{7}; }
    std::uint8_t tagAt(std::size_t row, std::size_t column) const
    {
        return fourBytePixels ? source[row * sourceStride + 4 * column + 3] : 0;
    }
};

}  // namespace cms
