// The shared JPEG page decoder on arbitrary bytes: it must refuse or decode, never crash or overrun.
#include <cstddef>
#include <cstdint>

#include "fs/test_root.h"
#include "jpeg_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs past a few MB only repeat what smaller ones reach, at the cost of the run's time.
    if (size > (4u << 20)) return 0;
    static ps::fs::ScopedTestRoot root;
    scanlink::JpegPage page;
    if (scanlink::decodeJpegPage(data, size, u"C:\\page.jpeg", page)) {
        // Touch the last byte: the buffer holds the whole page.
        volatile uint8_t last = page.pixels[size_t(page.width) * page.height * page.components - 1];
        (void)last;
    }
    return 0;
}
