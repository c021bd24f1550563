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
    // The rows of one pass over the bitmap, each as the file holds it (blue-green-red). A stream over
    // global memory lends its block, locked for the pass, so the rows are not copied; another stream
    // reads each row into a buffer.
    class Rows {
    public:
        explicit Rows(const StreamBmp& bmp);
        ~Rows();
        Rows(const Rows&) = delete;
        Rows& operator=(const Rows&) = delete;
        // Row y, 0 at the top; null when the stream no longer gives it.
        const uint8_t* row(int y);

    private:
        const StreamBmp& bmp_;
        HGLOBAL block_ = nullptr;
        const uint8_t* file_ = nullptr;  // the file's first byte in the locked block
        std::vector<uint8_t> buffer_;
    };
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
