// Writing the pages into a cairo PDF surface.
#include "pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gdi/gdi.h"

namespace printsample {

namespace {

// 210 by 297 mm in points of 1/72 inch: 210 / 25.4 * 72 = 595.2756.
constexpr double kA4WidthPt = 595.2756, kA4HeightPt = 841.8898;

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// One page drawn on a memory DC, copied into a cairo image (24-bit rows into 32-bit pixels).
Surface drawPage(const PageDrawer& page, int w, int h)
{
    BITMAPINFO bi{};
    // The negative height stores the top row first, the row order cairo uses, so the copy needs no
    // flip.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    page(dc);
    // GDI may batch drawing calls; they must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    // Direct access to the pixels has to sit between this flush and the mark_dirty call after the
    // loop, or cairo may work from stale contents.
    cairo_surface_flush(image.get());
    unsigned char* out = cairo_image_surface_get_data(image.get());
    const int outStride = cairo_image_surface_get_stride(image.get());
    // DIB rows are padded to four bytes: 827 pixels take 2481 bytes, rounded up to 2484. Cairo's
    // stride is asked for separately.
    const size_t inStride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    const auto* in = static_cast<const unsigned char*>(bits);
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = in + y * inStride;  // top-down rows (negative height)
        auto* dst = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * outStride);
        // Bytes B, G, R become one native-endian word: 10, 20, 30 in hex gives ff302010.
        for (int x = 0; x < w; ++x)
            dst[x] = 0xff000000u | uint32_t(src[3 * x + 2]) << 16 | uint32_t(src[3 * x + 1]) << 8 | src[3 * x];
    }
    cairo_surface_mark_dirty(image.get());
    // The bitmap must leave the DC before it is deleted. The image holds its own copy of the
    // pixels, so it outlives both.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return image;
}

}  // namespace

bool writePdf(const std::string& file, const std::vector<PageDrawer>& pages, int dpi)
{
    // Must precede the drawing: the page set-up takes a memory DC's resolution from this value,
    // which stays set afterwards.
    setPreviewDpi(dpi);
    // At 150 dpi this gives 1240 by 1754 pixels.
    const int w = static_cast<int>(std::lround(210.0 * dpi / 25.4)), h = static_cast<int>(std::lround(297.0 * dpi / 25.4));
    Surface pdf(cairo_pdf_surface_create(file.c_str(), kA4WidthPt, kA4HeightPt));
    Context cr(cairo_create(pdf.get()));
    for (const PageDrawer& page : pages) {
        Surface image = drawPage(page, w, h);
        if (!image)
            break;
        // Save and restore keep the scale from multiplying page by page. Each axis has its own
        // factor, so the rounded pixel size still fills the sheet exactly.
        cairo_save(cr.get());
        cairo_scale(cr.get(), kA4WidthPt / w, kA4HeightPt / h);
        cairo_set_source_surface(cr.get(), image.get(), 0, 0);
        cairo_paint(cr.get());
        cairo_restore(cr.get());
        cairo_show_page(cr.get());
    }
    // The context goes first, then finishing writes out the rest of the file; only after that does
    // the status cover every write.
    cr.reset();
    cairo_surface_finish(pdf.get());
    if (cairo_surface_status(pdf.get()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "printsample: cannot write %s: %s\n", file.c_str(),
                     cairo_status_to_string(cairo_surface_status(pdf.get())));
        return false;
    }
    return true;
}

}  // namespace printsample
