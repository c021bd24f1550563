// The BMP-to-JPEG conversion of the push-scan manager's bilevel and gray pages, over the file's bytes.
#pragma once

#include <cstdint>
#include <span>

#include "jpeg_codec.h"

namespace imgwriter {

// The JPEG density for a BMP's pixels per metre: dpi rounded to a multiple of 5 in the scanner's
// way (299 becomes 300, 203 becomes 205, 71 becomes 70).
int bmpDensity(int32_t pixelsPerMetre);

struct BmpLayout;

// Checks a BMP file as BmpToJpg takes it: see readBmpHeaders, and all rows present after the palette.
bool checkBmpFile(std::span<const uint8_t> bmpFile, BmpLayout& layout);

// Codes a whole BMP file (headers, palette, pixel rows) as a JPEG. False for a file BmpToJpg refuses
// (see readBmpHeaders) or one holding fewer pixel bytes than its rows need, and for coding errors.
bool convertBmpToJpeg(std::span<const uint8_t> bmpFile, int quality, const JpegByteSink& sink);

}  // namespace imgwriter
