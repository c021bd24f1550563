// The image encoders behind Image::Save, each writing decoded ARGB pixels to a host file (the JPEG one
// also a 24-bit BMP's rows straight from its stream).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "gdiplus/gdiplus.h"
#include "ole/decoded_picture.h"

namespace Gdiplus::detail {

class StreamBmp;

struct EncodeJob {
    const ps::ole::DecodedPicture* picture;  // null when the JPEG encoder takes the rows from `bmp`
    PixelFormat format;  // the source's, which the BMP, JPEG and TIFF encoders keep where they can
    float dpiX, dpiY;
    int quality;         // JPEG only
    const StreamBmp* bmp = nullptr;  // a 24-bit BMP left in its stream (JPEG only)
};

bool writeBmp(const EncodeJob& job, const std::filesystem::path& host);
bool writeJpeg(const EncodeJob& job, const std::filesystem::path& host);
bool writeGif(const EncodeJob& job, const std::filesystem::path& host);
bool writeTiff(const EncodeJob& job, const std::filesystem::path& host);

// The resolution a BMP's header or a JPEG's JFIF segment records, in dots per inch; false when absent.
bool fileResolution(std::span<const uint8_t> bytes, float& dpiX, float& dpiY);
// A BMP's pixel format by its bit count; 32bppARGB for anything else.
PixelFormat filePixelFormat(std::span<const uint8_t> bytes);

// The fixed GIF palette: the index of the entry nearest to a colour.
int gifPaletteIndex(uint8_t r, uint8_t g, uint8_t b);

}  // namespace Gdiplus::detail
