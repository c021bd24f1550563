// Fuzz target: a BMP file as BmpToJpg reads it (headers, palette, rows) and codes it as a JPEG.
#include <cstddef>
#include <cstdint>

#include "bmp_to_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pages past 1 MiB only repeat rows; the header checks are what matter, and coding stays fast.
    if (size > (1u << 20)) return 0;
    size_t coded = 0;
    imgwriter::convertBmpToJpeg({data, size}, 75, [&](const uint8_t*, size_t n) {
        coded += n;
        return true;
    });
    return 0;
}
