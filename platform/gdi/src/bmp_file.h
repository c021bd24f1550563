// Reading a BMP file (the bytes of a .bmp) into a bitmap, with every header field checked first.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "bitmap.h"

namespace ps::gdi {

struct BmpResult {
    std::shared_ptr<Bitmap> bitmap;  // null on failure
    std::string error;               // which check failed
};

// Uncompressed 1/4/8/24/32-bit and BI_BITFIELDS 16/32-bit files, bottom-up or top-down.
BmpResult readBmp(std::span<const BYTE> file);

}  // namespace ps::gdi
