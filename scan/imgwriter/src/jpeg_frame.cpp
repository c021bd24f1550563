// Finding the frame header of a JPEG file by walking its marker segments.
#include "jpeg_frame.h"

#include "base/endian.h"

namespace imgwriter {

namespace {

// SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool isFrameMarker(uint8_t m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Markers that stand alone, with no length field behind them.
bool isStandalone(uint8_t m)
{
    return m == 0x01 || (m >= 0xD0 && m <= 0xD7);
}

}  // namespace

JpegFrameStatus readJpegFrame(std::span<const uint8_t> bytes, JpegFrame& frame)
{
    if (bytes.size() < 2) return JpegFrameStatus::NeedMore;
    if (bytes[0] != 0xFF || bytes[1] != 0xD8) return JpegFrameStatus::Invalid;
    size_t pos = 2;
    for (;;) {
        // Any number of 0xFF fill bytes may precede a marker code.
        if (pos >= bytes.size()) return JpegFrameStatus::NeedMore;
        if (bytes[pos] != 0xFF) return JpegFrameStatus::Invalid;
        while (pos < bytes.size() && bytes[pos] == 0xFF) ++pos;
        if (pos >= bytes.size()) return JpegFrameStatus::NeedMore;
        const uint8_t marker = bytes[pos++];
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return JpegFrameStatus::Invalid;
        if (isStandalone(marker)) continue;
        if (bytes.size() - pos < 2) return JpegFrameStatus::NeedMore;
        const size_t length = ps::be16(&bytes[pos]);
        if (length < 2) return JpegFrameStatus::Invalid;
        if (isFrameMarker(marker)) {
            // precision(1) height(2) width(2) components(1)
            if (length < 8) return JpegFrameStatus::Invalid;
            if (bytes.size() - pos < 8) return JpegFrameStatus::NeedMore;
            frame.height = ps::be16(&bytes[pos + 3]);
            frame.width = ps::be16(&bytes[pos + 5]);
            frame.components = bytes[pos + 7];
            // A height of 0 defers it to a DNL marker, which no page writer here can place.
            if (frame.width == 0 || frame.height == 0 || frame.components == 0) return JpegFrameStatus::Invalid;
            return JpegFrameStatus::Found;
        }
        if (bytes.size() - pos < length) return JpegFrameStatus::NeedMore;
        pos += length;
    }
}

}  // namespace imgwriter
