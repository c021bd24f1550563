// Previews on the 24-bit preview image of what the gray and black-and-white modes will give.
#include <cmath>

#include "halftone_screen.h"
#include "imgtuner/imgtuner.h"
#include "raster.h"

using namespace imgtuner;

namespace {

// Each preview passes this check before it touches a pixel, then hands eachPixel a rule that turns
// one pixel into a single level.
bool usable(const ST_IMG& img, const uint8_t* pixels) { return pixels && img.iBitCount == 24 && hasRows(img); }

template <class NewValue>
void eachPixel(const ST_IMG& img, uint8_t* pixels, NewValue newValue)
{
    for (int32_t r = 0; r < img.iHeight; ++r) {
        uint8_t* p = rowOf(img, pixels, r);
        // The rule runs before the three stores, so it still sees the original bytes of the pixel
        // it replaces.
        for (int32_t x = 0; x < img.iWidth; ++x, p += 3) p[0] = p[1] = p[2] = newValue(r, x, p);
    }
}

}  // namespace

extern "C" int32_t ChangeToGray_Preview(ST_IMG img, uint8_t* pixels)
{
    if (!usable(img, pixels)) return rejected();
    // Green alone: the channel closest to lightness, and the cheapest gray there is.
    eachPixel(img, pixels, [](int32_t, int32_t, const uint8_t* p) { return p[1]; });
    return kDone;
}

extern "C" int32_t Theashold_Preview(ST_IMG img, uint8_t* pixels, int32_t threshold)
{
    if (!usable(img, pixels)) return rejected();
    // Compared as int, so a threshold of 0 or less gives all white and one above 255 all black, as
    // in ChangeThreshold.
    eachPixel(img, pixels, [threshold](int32_t, int32_t, const uint8_t* p) -> uint8_t { return p[0] >= threshold ? 255 : 0; });
    return kDone;
}

extern "C" int32_t Halftone_Preview(ST_IMG img, uint8_t* pixels)
{
    if (!usable(img, pixels)) return rejected();
    const ScreenMatrix& screen = screenMatrix(false);
    const auto& tone = lowResolutionTone();
    const bool fineDots = img.iResolution >= 300;
    eachPixel(img, pixels, [&](int32_t r, int32_t x, const uint8_t* p) -> uint8_t {
        // The weights add up to 1, which keeps the index within 0..255.
        const int v = fineDots ? p[0] : tone[static_cast<int>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2])];
        // The screen repeats every 128 pixels both ways: with iStartLine 100, row 30 uses screen
        // row 2, and x 300 uses column 44.
        return v < screen[screenRowFor(int64_t{img.iStartLine} + r)][x % kScreenSize] ? 0 : 255;
    });
    return kDone;
}
