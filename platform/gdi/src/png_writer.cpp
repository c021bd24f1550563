// PNG output of bitmaps through cairo's writer.
#include "gdi/png.h"

#include <cairo.h>

#include "base/errors.h"
#include "bitmap.h"

namespace ps::gdi {

bool writePngOf(Bitmap& bitmap, const std::filesystem::path& hostPath);

bool writePng(HBITMAP bitmap, const std::filesystem::path& hostPath)
{
    auto bm = lookupAs<Bitmap>(bitmap);
    if (!bm)
        return fail(false, ERROR_INVALID_HANDLE);
    return writePngOf(*bm, hostPath);
}

bool writePngOf(Bitmap& bitmap, const std::filesystem::path& hostPath)
{
    Bitmap* bm = &bitmap;
    PixelLocks hold{bm};
    bm->flush();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bm->width(), bm->height());
    cairo_surface_flush(s);
    BYTE* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    PixelView v = bm->view();
    // Pages are page-size bitmaps of 24 or plain 32 bits: those rows are converted in one pass each;
    // every other format goes pixel by pixel through the view.
    const bool plain32 = v.bpp == 32 && !(v.masks[0] | v.masks[1] | v.masks[2]);
    for (int y = 0; y < bm->height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(d + static_cast<size_t>(y) * stride);
        const BYTE* src = v.scan0 + v.delta * y;
        if (v.bpp == 24) {
            for (int x = 0; x < v.width; ++x, src += 3)
                row[x] = src[0] | (src[1] << 8) | (static_cast<uint32_t>(src[2]) << 16);
        } else if (plain32) {
            for (int x = 0; x < v.width; ++x, src += 4)
                row[x] = src[0] | (src[1] << 8) | (static_cast<uint32_t>(src[2]) << 16);
        } else {
            for (int x = 0; x < bm->width(); ++x)
                row[x] = v.rgb(x, y);
        }
    }
    cairo_surface_mark_dirty(s);
    cairo_status_t st = cairo_surface_write_to_png(s, hostPath.c_str());
    cairo_surface_destroy(s);
    return st == CAIRO_STATUS_SUCCESS ? true : fail(false, ERROR_CANTWRITE);
}

}  // namespace ps::gdi
