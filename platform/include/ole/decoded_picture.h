// The picture decoders behind OleLoadPicture and the GDI+ bitmap: bytes in, premultiplied pixels out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gdi/picture_limit.h"

namespace ps::ole {

enum class PictureFormat { Bmp, Gif, Jpeg, Png, Unknown };

// Pixels top-down, one 32-bit word each as a 32-bit top-down DIB holds it: blue in the low byte,
// alpha in the high byte, the colours premultiplied by alpha.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::string error;  // the check that failed; empty on success
    bool ok() const { return error.empty(); }
};

PictureFormat sniffFormat(std::span<const uint8_t> bytes);
// Decodes a picture of any of the given formats; anything else is an error naming the format.
DecodedPicture decodePicture(std::span<const uint8_t> bytes, std::span<const PictureFormat> accepted);

DecodedPicture decodeBmp(std::span<const uint8_t> bytes);
// The first image at its descriptor's size, de-interlaced; the pixels of the control extension's
// transparent index are left fully transparent.
DecodedPicture decodeGif(std::span<const uint8_t> bytes);
DecodedPicture decodeJpeg(std::span<const uint8_t> bytes);
DecodedPicture decodePng(std::span<const uint8_t> bytes);

}  // namespace ps::ole
