// Fuzz target: a BMP file as LoadImageW reads it (file header, info header, colour table, masks, rows).
#include <cstddef>
#include <cstdint>

#include "bmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Past 4 MiB only rows repeat; the header checks are what the fuzzer should spend its time on.
    if (size > (4u << 20))
        return 0;
    ps::gdi::BmpResult r = ps::gdi::readBmp({data, size});
    if (r.bitmap) {
        // Read every pixel back, as a transfer would.
        ps::gdi::PixelView v = r.bitmap->view();
        volatile uint32_t sink = 0;
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x)
                sink = sink + v.rgb(x, y);
    }
    return 0;
}
