// BmpToJpg: reading a BMP file and coding it as a JPEG, top row first.
#include "bmp_to_jpeg.h"

#include <algorithm>
#include <vector>

#include "bmp_file.h"

namespace imgwriter {

// Codes the bytes of a bottom-up BMP as a JPEG, handing the rows to the encoder from the top down.
// convertBmpToJpeg runs checkBmpFile first, because its row callback indexes the pixels with no
// bounds test. The callback converts colour and 1-bit rows in one shared line buffer, and passes
// 8-bit rows straight from the file's bytes.
int bmpDensity(int32_t pixelsPerMetre)
{
    // The cast truncates: 11,811 pixels per metre give 299.9994, so 299, and the last digit 9 then
    // lifts it to 300.
    const int d = static_cast<int>(pixelsPerMetre * 25.4 / 1000);
    const int u = d % 10;
    if (u <= 2) return d - u;
    if (u <= 7) return d - u + 5;
    return d - u + 10;
}

bool checkBmpFile(std::span<const uint8_t> bmpFile, BmpLayout& layout)
{
    if (bmpFile.size() < kBmpHeadersBytes) return false;
    if (!readBmpHeaders(bmpFile.first<kBmpHeadersBytes>(), layout)) return false;
    // The pixels follow the palette directly; the header's pixel offset and colours are not consulted.
    const uint64_t pixelsAt = kBmpHeadersBytes + layout.paletteBytes;
    // The size is compared first because the subtraction is unsigned and would wrap for a file
    // that ends inside its palette.
    return bmpFile.size() >= pixelsAt && bmpFile.size() - pixelsAt >= layout.imageBytes();
}

bool convertBmpToJpeg(std::span<const uint8_t> bmpFile, int quality, const JpegByteSink& sink)
{
    BmpLayout layout;
    if (!checkBmpFile(bmpFile, layout)) return false;
    const uint8_t* pixels = bmpFile.data() + kBmpHeadersBytes + layout.paletteBytes;

    JpegSettings settings;
    settings.width = layout.width;
    settings.height = layout.height;
    settings.components = layout.bits == 24 ? 3 : 1;
    settings.quality = quality;
    settings.density = bmpDensity(layout.pixelsPerMetre);

    std::vector<uint8_t> line;
    try {
        line.assign(layout.bits == 24 ? static_cast<size_t>(layout.width) * 3
                                      : (static_cast<size_t>(layout.width) + 3) / 4 * 4,
                    255);
    } catch (...) {
        return false;
    }
    // A pointer into the shared buffer holds its row only until the next call.
    auto rows = [&](int n) -> const uint8_t* {
        // Bottom-up file: output row n is stored as row height - 1 - n.
        const uint8_t* row = pixels + static_cast<uint64_t>(layout.height - 1 - n) * layout.rowBytes;
        switch (layout.bits) {
        case 24:
            for (int x = 0; x < layout.width; ++x) {
                line[3 * x] = row[3 * x + 2];
                line[3 * x + 1] = row[3 * x + 1];
                line[3 * x + 2] = row[3 * x];
            }
            return line.data();
        case 1:
            // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1. A set bit
            // becomes white without a look at the palette.
            for (int i = 0; i < layout.width; ++i) line[i] = (row[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
            return line.data();
        default:
            return row;
        }
    };
    return compressJpeg(settings, rows, sink);
}

}  // namespace imgwriter

