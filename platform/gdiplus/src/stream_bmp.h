// A 24-bit BMP left in its stream: rows read where they lie, for the encoders that take them as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ole/objbase.h"

namespace Gdiplus::detail {

class StreamBmp {
public:
    // The BMP from the stream's position on, kept referenced, when it is an uncompressed 24-bit one that
    // the whole-file decoder would take too; null for anything else, which the caller decodes whole.
    static std::unique_ptr<StreamBmp> open(IStream* stream);
    ~StreamBmp();
    StreamBmp(const StreamBmp&) = delete;
    StreamBmp& operator=(const StreamBmp&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& headers() const { return headers_; }  // file and info headers
    // Row y (0 at the top) as the file holds it, blue-green-red, into `row` of width x 3 bytes; false
    // when the stream no longer gives it.
    bool readRow(int y, uint8_t* row) const;
    // The file from its first byte to the stream's end, for the decoders.
    std::vector<uint8_t> readFile() const;

private:
    StreamBmp(IStream* stream, uint64_t start) : stream_(stream), start_(start) {}

    IStream* stream_;
    uint64_t start_;          // the stream's position of the file's first byte
    uint64_t rowsAt_ = 0;     // the pixels' offset in the file
    uint64_t stride_ = 0;     // a row's bytes with its padding to four
    int width_ = 0, height_ = 0;
    bool topDown_ = false;
    std::vector<uint8_t> headers_;
};

}  // namespace Gdiplus::detail
