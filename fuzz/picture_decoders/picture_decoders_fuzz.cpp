// Fuzz target: the picture decoders behind OleLoadPicture and the GDI+ bitmap (BMP, GIF, JPEG, PNG).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ole/decoded_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Past 1 MiB only pixel data repeats; headers and tables are what the decoders get wrong.
    if (size > (1u << 20))
        return 0;
    using ps::ole::PictureFormat;
    constexpr std::array<PictureFormat, 4> all{PictureFormat::Bmp, PictureFormat::Gif, PictureFormat::Jpeg, PictureFormat::Png};
    ps::ole::DecodedPicture p = ps::ole::decodePicture({data, size}, all);
    if (p.ok() && (p.width <= 0 || p.height <= 0 || p.pixels.size() != static_cast<size_t>(p.width) * p.height))
        std::abort();
    // Premultiplied: no colour above its alpha.
    for (uint32_t px : p.pixels) {
        uint32_t a = px >> 24;
        if (((px >> 16) & 0xFF) > a || ((px >> 8) & 0xFF) > a || (px & 0xFF) > a)
            std::abort();
    }
    return 0;
}
