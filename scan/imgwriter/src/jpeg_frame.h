// The frame header (SOF marker) of a JPEG file: its size and number of colour components.
#pragma once

#include <cstdint>
#include <span>

namespace imgwriter {

struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0;  // 1 gray, 3 colour (4 for CMYK files, which no writer here accepts)
};

enum class JpegFrameStatus {
    Found,     // frame filled in
    NeedMore,  // the bytes end before the frame header: read further into the file
    Invalid,   // not a JPEG, a broken segment, or the scan starts with no frame header before it
};

// Walks the marker segments from the start of the file up to the first SOFn marker.
JpegFrameStatus readJpegFrame(std::span<const uint8_t> bytes, JpegFrame& frame);

}  // namespace imgwriter
