// Fuzz target: the marker walk up to a JPEG's frame header.
#include <cstddef>
#include <cstdint>

#include "jpeg_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Marker segments are at most 64 KiB each; a few of them cover every path of the walk.
    if (size > (1u << 18)) return 0;
    imgwriter::JpegFrame frame;
    imgwriter::readJpegFrame({data, size}, frame);
    return 0;
}
