// The GIF decoder (giflib): the file's first image, as the picture loader shows a GIF.
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "ole/decoded_picture.h"

namespace ps::ole {

namespace {

struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

int readBytes(GifFileType* gif, GifByteType* into, int wanted)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    size_t n = std::min(static_cast<size_t>(wanted < 0 ? 0 : wanted), r->bytes.size() - r->at);
    std::memcpy(into, r->bytes.data() + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

}  // namespace

DecodedPicture decodeGif(std::span<const uint8_t> bytes)
{
    DecodedPicture out;
    Reader reader{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, &readBytes, &error));
    if (!gif) {
        out.error = std::string("GIF: ") + GifErrorString(error);
        return out;
    }
    // A screen this large is refused before giflib allocates the image.
    if (static_cast<uint64_t>(gif->SWidth) * gif->SHeight > gdi::kLargestPicturePixels) {
        out.error = "GIF: the logical screen is too large";
        return out;
    }
    if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1) {
        const char* why = GifErrorString(gif->Error);  // null for a code giflib does not name
        out.error = std::string("GIF: ") + (why ? why : "unreadable data");
        return out;
    }
    const SavedImage& image = gif->SavedImages[0];
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* colours = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (d.Width <= 0 || d.Height <= 0 || !image.RasterBits) {
        out.error = "GIF: the first image is empty";
        return out;
    }
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif.get(), 0, &control);
    out.width = d.Width;
    out.height = d.Height;
    out.pixels.assign(static_cast<size_t>(d.Width) * d.Height, 0);
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        int index = image.RasterBits[i];
        if (index == control.TransparentColor)
            continue;  // left transparent: the picture underneath shows
        // An index past the colour table draws black, as a missing table entry does.
        uint32_t rgb = 0;
        if (colours && index < colours->ColorCount) {
            const GifColorType& c = colours->Colors[index];
            rgb = (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
        }
        out.pixels[i] = 0xFF000000u | rgb;
    }
    return out;
}

}  // namespace ps::ole
