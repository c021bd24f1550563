// Format sniffing and the BMP decoder; the other formats have a file each.
#include <cstring>

#include "bmp_file.h"
#include "ole/decoded_picture.h"

namespace ps::ole {

// Picks a decoder by the data's first bytes and brings the result to one common form.
// decodePicture sniffs the format, checks it against the caller's list and hands the whole span to
// the matching decoder; a refusal comes back as a picture with an error text. BMP is decoded here,
// through the GDI reader.
PictureFormat sniffFormat(std::span<const uint8_t> b)
{
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M')
        return PictureFormat::Bmp;
    // Only the three letters decide: any version text is accepted, as the animation parser does.
    if (b.size() >= 3 && std::memcmp(b.data(), "GIF", 3) == 0)
        return PictureFormat::Gif;
    // The start-of-image marker FF D8 and the FF that opens the next marker.
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return PictureFormat::Jpeg;
    if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        return PictureFormat::Png;
    return PictureFormat::Unknown;
}

DecodedPicture decodePicture(std::span<const uint8_t> bytes, std::span<const PictureFormat> accepted)
{
    PictureFormat format = sniffFormat(bytes);
    bool allowed = false;
    for (PictureFormat f : accepted)
        allowed = allowed || f == format;
    // Unknown is refused even if the caller lists it, because the switch below sends what it does
    // not name to the PNG decoder.
    if (!allowed || format == PictureFormat::Unknown) {
        DecodedPicture bad;
        bad.error = "not a picture of an accepted format";
        return bad;
    }
    switch (format) {
    case PictureFormat::Bmp: return decodeBmp(bytes);
    case PictureFormat::Gif: return decodeGif(bytes);
    case PictureFormat::Jpeg: return decodeJpeg(bytes);
    default: return decodePng(bytes);
    }
}

DecodedPicture decodeBmp(std::span<const uint8_t> bytes)
{
    DecodedPicture out;
    gdi::BmpResult r = gdi::readBmp({bytes.data(), bytes.size()});
    if (!r.bitmap) {
        out.error = "BMP: " + r.error;
        return out;
    }
    gdi::PixelView v = r.bitmap->view();
    out.width = v.width;
    out.height = v.height;
    out.pixels.resize(static_cast<size_t>(v.width) * v.height);
    // The alpha byte is set to 255 for each pixel, so a BMP is drawn fully opaque.
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
            out.pixels[static_cast<size_t>(y) * v.width + x] = 0xFF000000u | v.rgb(x, y);
    return out;
}

}  // namespace ps::ole
