// The PNG decoder (libpng's simplified reader), for the GDI+ bitmap.
#include <png.h>

#include "ole/decoded_picture.h"

namespace ps::ole {

// Decodes a PNG held in memory into 32-bit pixels whose colours are multiplied by their alpha, the
// form alpha blending takes. libpng first reads the header, the size is checked, and only then are
// the pixels allocated and decoded.
DecodedPicture decodePng(std::span<const uint8_t> bytes)
{
    DecodedPicture out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        out.error = std::string("PNG: ") + image.message;
        return out;
    }
    if (static_cast<uint64_t>(image.width) * image.height > gdi::kLargestPicturePixels) {
        // Leaving between the begin and finish calls means libpng's read state must be freed by
        // hand.
        png_image_free(&image);
        out.error = "PNG: the picture is too large";
        return out;
    }
    // The bytes B, G, R, A make the word 0xAARRGGBB on a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> straight(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, straight.data(), 0, nullptr)) {
        out.error = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return out;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(straight.size());
    // Adding 127 rounds the division to nearest: red 200 with alpha 128 becomes (25600 + 127) /
    // 255 = 100. Alpha 0 clears the colour altogether.
    for (size_t i = 0; i < straight.size(); ++i) {
        uint32_t p = straight[i], a = p >> 24;
        uint32_t v = a << 24;
        for (int shift = 0; shift <= 16; shift += 8)
            v |= ((((p >> shift) & 0xFF) * a + 127) / 255) << shift;
        out.pixels[i] = v;
    }
    return out;
}

}  // namespace ps::ole
