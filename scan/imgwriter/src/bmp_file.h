// The BMP file's two headers (14-byte file header, 40-byte information header), written and read through
// the endian helpers.
#pragma once

#include <cstdint>
#include <span>

namespace imgwriter {

inline constexpr size_t kBmpFileHeaderBytes = 14;
inline constexpr size_t kBmpInfoHeaderBytes = 40;
inline constexpr size_t kBmpHeadersBytes = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;

// Field offsets from the start of the file.
namespace bmp_field {
inline constexpr size_t kMagic = 0;          // "BM"
inline constexpr size_t kFileSize = 2;       // u32
inline constexpr size_t kPixelOffset = 10;   // u32, after two reserved u16
inline constexpr size_t kInfoSize = 14;      // u32, 40
inline constexpr size_t kWidth = 18;         // i32
inline constexpr size_t kHeight = 22;        // i32, positive: rows bottom-up
inline constexpr size_t kPlanes = 26;        // u16, 1
inline constexpr size_t kBitCount = 28;      // u16
inline constexpr size_t kCompression = 30;   // u32, 0
inline constexpr size_t kImageSize = 34;     // u32
inline constexpr size_t kXPelsPerMeter = 38; // i32
inline constexpr size_t kYPelsPerMeter = 42; // i32
inline constexpr size_t kColorsUsed = 46;    // u32
inline constexpr size_t kColorsImportant = 50;
}  // namespace bmp_field

struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;
    int bits = 0;               // 1, 8 or 24
    uint32_t rowBytes = 0;      // padded to four bytes
    uint32_t paletteBytes = 0;  // 4 x 2^bits below 24 bits
    int32_t pixelsPerMetre = 0;
    uint64_t imageBytes() const { return static_cast<uint64_t>(rowBytes) * static_cast<uint32_t>(height); }
};

// The layout of a page of this size, or false when the depth is not 1, 8 or 24, a side is not positive,
// or the file would pass the 4 GiB its size fields can count.
bool bmpLayoutFor(int32_t width, int32_t height, int bits, int32_t pixelsPerMetre, BmpLayout& layout);

// Both headers of a bottom-up, uncompressed BMP of this layout.
void writeBmpHeaders(const BmpLayout& layout, std::span<uint8_t, kBmpHeadersBytes> out);

// Checks a BMP's headers as BmpToJpg reads them: "BM" and a 40-byte information header, depth 1, 8 or 24,
// positive width and height (top-down files are refused). The palette size follows the depth; the header's
// pixel offset and colours are not consulted.
bool readBmpHeaders(std::span<const uint8_t, kBmpHeadersBytes> in, BmpLayout& layout);

}  // namespace imgwriter
