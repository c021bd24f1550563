// Outlines filled by cairo without antialiasing, as a coverage map to hold the driver's fills against.
#pragma once

#include <cairo.h>

#include <vector>

namespace drawtest {

// The pixels cairo fills for `figures` (each a list of points with x and y members) on a width x height
// surface, one byte per pixel (1 filled), rows top first. `separately`: every figure is a fill of its own
// (separate polygons); otherwise they are the subpaths of one fill. `shiftY` moves the figures down.
template <class Figure>
std::vector<unsigned char> cairoCoverage(const std::vector<Figure>& figures, int width, int height, bool winding,
                                         bool separately, double shiftY = 0)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_translate(cr, 0, shiftY);
    for (const Figure& f : figures) {
        cairo_move_to(cr, f[0].x, f[0].y);
        for (size_t i = 1; i < f.size(); ++i)
            cairo_line_to(cr, f[i].x, f[i].y);
        cairo_close_path(cr);
        if (separately)
            cairo_fill(cr);
    }
    cairo_fill(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<unsigned char> out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] = data[static_cast<size_t>(y) * stride + x] != 0;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace drawtest
