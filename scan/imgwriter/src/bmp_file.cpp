// Writing and reading the BMP headers.
#include "bmp_file.h"

#include <algorithm>

#include "base/endian.h"

namespace imgwriter {

// Derives a BMP's layout from a page's size and depth, and carries it to and from the 54 header
// bytes. bmpLayoutFor is the one gate: it computes row and palette sizes and refuses what 32-bit
// size fields cannot count. writeBmpHeaders has no checks of its own and relies on a layout that
// passed the gate, while readBmpHeaders sends the file's fields through it, so reading and writing
// obey the same limits.
bool bmpLayoutFor(int32_t width, int32_t height, int bits, int32_t pixelsPerMetre, BmpLayout& layout)
{
    if (bits != 1 && bits != 8 && bits != 24) return false;
    if (width <= 0 || height <= 0) return false;
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which round up to
    // 8 words or 32 bytes.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // Four bytes for each of 2^bits entries: 8 bytes at 1 bit, 1,024 at 8 bits.
    const uint32_t paletteBytes = bits < 24 ? 4u << bits : 0;
    if (rowBytes * static_cast<uint64_t>(height) + kBmpHeadersBytes + paletteBytes > 0xFFFFFFFFull) return false;
    layout = {width, height, bits, static_cast<uint32_t>(rowBytes), paletteBytes, pixelsPerMetre};
    return true;
}

void writeBmpHeaders(const BmpLayout& layout, std::span<uint8_t, kBmpHeadersBytes> out)
{
    using namespace bmp_field;
    // Fields not set below, such as the reserved words and the colour counts, stay zero.
    std::fill(out.begin(), out.end(), 0);
    const uint32_t pixelOffset = static_cast<uint32_t>(kBmpHeadersBytes) + layout.paletteBytes;
    const uint32_t imageBytes = static_cast<uint32_t>(layout.imageBytes());
    out[kMagic] = 'B';
    out[kMagic + 1] = 'M';
    ps::put_le32(&out[kFileSize], pixelOffset + imageBytes);
    ps::put_le32(&out[kPixelOffset], pixelOffset);
    ps::put_le32(&out[kInfoSize], kBmpInfoHeaderBytes);
    ps::put_le32(&out[kWidth], static_cast<uint32_t>(layout.width));
    ps::put_le32(&out[kHeight], static_cast<uint32_t>(layout.height));
    ps::put_le16(&out[kPlanes], 1);
    ps::put_le16(&out[kBitCount], static_cast<uint16_t>(layout.bits));
    ps::put_le32(&out[kCompression], 0);
    ps::put_le32(&out[kImageSize], imageBytes);
    ps::put_le32(&out[kXPelsPerMeter], static_cast<uint32_t>(layout.pixelsPerMetre));
    ps::put_le32(&out[kYPelsPerMeter], static_cast<uint32_t>(layout.pixelsPerMetre));
}

bool readBmpHeaders(std::span<const uint8_t, kBmpHeadersBytes> in, BmpLayout& layout)
{
    using namespace bmp_field;
    if (in[kMagic] != 'B' || in[kMagic + 1] != 'M') return false;
    if (ps::le32(&in[kInfoSize]) != kBmpInfoHeaderBytes) return false;
    const auto width = static_cast<int32_t>(ps::le32(&in[kWidth]));
    const auto height = static_cast<int32_t>(ps::le32(&in[kHeight]));
    const int bits = ps::le16(&in[kBitCount]);
    const auto ppm = static_cast<int32_t>(ps::le32(&in[kXPelsPerMeter]));
    return bmpLayoutFor(width, height, bits, ppm, layout);
}

}  // namespace imgwriter
