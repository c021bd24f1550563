// The page saver's TIFF writer: a page stream (a whole BMP file) written through libtiff as one LZW page.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "ole/objbase.h"

namespace scanrelay {

// What the writer takes from the BMP headers.
struct TiffPageLayout {
    int32_t width = 0;
    int32_t height = 0;      // absolute
    bool topDown = false;    // negative height in the header
    int bits = 0;            // 1, 8 or 24
    int samples = 0;         // 3 for 24 bits, else 1
    uint32_t rowBytes = 0;   // whole 4-byte words
    uint32_t dataOffset = 0; // 54 plus 4 per palette entry below 24 bits
    float dpiX = 0, dpiY = 0;
};

// The layout from the first bytes of the stream (at least 54), checked against the stream's size: false for
// a header of another bit count, a size of zero, or rows past the end of the stream.
bool ReadTiffPageLayout(const BYTE* header, size_t headerSize, uint64_t streamSize, TiffPageLayout& layout);

// 0 written; -1 for a page the writer refuses or a row that can't be read or written.
int WriteTiffPage(IStream* page, LPCWSTR fileName);

}  // namespace scanrelay
