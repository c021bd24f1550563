// Tiny GIFs for the tests, through giflib's encoder into memory.
#include "gif_writer.h"

#include <gif_lib.h>

#include <cstring>

namespace testgif {

namespace {

// Turns frame descriptions into the bytes of a GIF held in memory. write hands giflib the address
// of its result vector, and appendBytes receives that pointer back as UserData and grows the
// vector with each chunk. For each frame the order is fixed by the format: control extension,
// comment, image descriptor, then pixel rows.
int appendBytes(GifFileType* gif, const GifByteType* bytes, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

ColorMapObject* colourMap(const std::vector<uint32_t>& palette)
{
    // giflib accepts colour maps only with a power-of-two size, so 3 colours give a map of 4; the
    // unused entries stay black.
    int size = 2;
    while (size < static_cast<int>(palette.size()))
        size *= 2;
    std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = GifColorType{static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                                  static_cast<GifByteType>(palette[i])};
    return GifMakeMapObject(size, colours.data());
}

}  // namespace

FrameSpec solid(int left, int top, int width, int height, uint32_t rgb, std::optional<int> delay, int disposal)
{
    FrameSpec f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.palette = {rgb};
    f.indices.assign(static_cast<size_t>(width) * height, 0);
    f.delay = delay;
    f.disposal = disposal;
    return f;
}

std::vector<uint8_t> write(int width, int height, const std::vector<uint32_t>& globalPalette,
                           const std::vector<FrameSpec>& frames, int backgroundIndex)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &appendBytes, &error);
    // Chooses GIF89a, which the extensions need; it must come before the screen descriptor, which
    // writes the version.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = globalPalette.empty() ? nullptr : colourMap(globalPalette);
    EGifPutScreenDesc(gif, width, height, 8, backgroundIndex, global);
    for (const FrameSpec& f : frames) {
        // A delay of 0 still writes the extension; only an absent one leaves it out.
        if (f.delay) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = f.disposal;
            gcb.DelayTime = *f.delay;
            gcb.TransparentColor = f.transparent;
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        }
        if (f.commentAfterControl)
            EGifPutComment(gif, "between the control extension and its image");
        ColorMapObject* local = colourMap(f.palette);
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, local);
        std::vector<GifPixelType> row(f.width);
        for (int y = 0; y < f.height; ++y) {
            // EGifPutLine takes a non-const row and may mask its pixels, so it gets a copy.
            std::memcpy(row.data(), f.indices.data() + static_cast<size_t>(y) * f.width, f.width);
            EGifPutLine(gif, row.data(), f.width);
        }
        GifFreeMapObject(local);
    }
    // Closing writes the trailer, so the vector is complete only after this.
    EGifCloseFile(gif, &error);
    if (global)
        GifFreeMapObject(global);
    return out;
}

}  // namespace testgif
