// The A4 colour page: flat fills of the primaries, a gradient, and a photograph-like image, the
// kind of page that keeps the colour library and the halftoning busy over the whole sheet.
#include <cmath>
#include <vector>

#include "documents.h"
#include "gdi/gdi.h"

namespace printsample {

namespace {

void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    HBRUSH b = CreateSolidBrush(colour);
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A landscape-like picture made up in code: sky, hills and a sun, smooth enough to look photographic
// once halftoned.
void drawPhotograph(HDC dc, int left, int top, int width, int height)
{
    constexpr int w = 320, h = 200;
    std::vector<unsigned char> bits(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = x / double(w), fy = y / double(h);
            const double hill = 0.55 + 0.12 * std::sin(fx * 7.0) + 0.05 * std::sin(fx * 23.0);
            const double sun = std::hypot((fx - 0.75) * w / h, fy - 0.25);  // round on the page
            double r, g, b;
            if (fy > hill) {
                r = 40 + 60 * fy;
                g = 110 + 90 * (1 - fy) + 20 * std::sin(fx * 40.0);
                b = 40;
            } else if (sun < 0.1) {
                r = 255, g = 220, b = 90;
            } else {
                r = 120 + 100 * fy;
                g = 170 + 60 * fy;
                b = 250 - 30 * fy;
            }
            unsigned char* p = &bits[(static_cast<size_t>(h - 1 - y) * w + x) * 3];  // bottom-up rows, BGR
            p[0] = static_cast<unsigned char>(std::lround(b));
            p[1] = static_cast<unsigned char>(std::lround(g));
            p[2] = static_cast<unsigned char>(std::lround(r));
        }
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    StretchDIBits(dc, left, top, width, height, 0, 0, w, h, bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

void drawColourPage(HDC dc)
{
    useTenthsOfMillimetres(dc);
    drawTitle(dc, u"Colour page");
    // Flat fills: the process colours and their mixes.
    const COLORREF swatches[] = {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0), RGB(0, 0, 0),
                                 RGB(255, 0, 0),   RGB(0, 160, 0),   RGB(0, 0, 255),   RGB(128, 128, 128)};
    for (int i = 0; i < 8; ++i)
        fill(dc, 150 + i * 225, 300, 150 + i * 225 + 200, 700, swatches[i]);
    // A gradient from blue to orange in thin strips.
    for (int i = 0; i < 120; ++i) {
        const int r = 255 * i / 119, b = 255 - r, g = 128 * i / 119;
        fill(dc, 150 + i * 15, 800, 150 + (i + 1) * 15, 1200, RGB(r, g, b));
    }
    drawPhotograph(dc, 150, 1300, 1800, 1125);
    // A grey wedge under the picture.
    for (int i = 0; i < 10; ++i)
        fill(dc, 150 + i * 180, 2500, 150 + (i + 1) * 180, 2750, RGB(i * 28, i * 28, i * 28));
}

}  // namespace printsample
