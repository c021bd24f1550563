// Fading correction: raises the saturation and contrast of faded colour originals.
#include <algorithm>

#include "imgtuner/imgtuner.h"
#include "raster.h"

using namespace imgtuner;

namespace {

// Strength of the three levels the scan dialog offers: slight, medium, strong.
double levelFactor(int32_t level)
{
    switch (level) {
    case 1: return 1.1;
    case 2: return 1.5;
    case 3: return 2.5;
    default: return 0;
    }
}

void correctPixel(uint8_t* p, double factor)
{
    const double c0 = p[0] / 255.0, c1 = p[1] / 255.0, c2 = p[2] / 255.0;
    const double hi = std::max({c0, c1, c2}), lo = std::min({c0, c1, c2});
    if (hi == lo) return;  // gray stays gray
    const double lightness = (hi + lo) / 2;
    const double saturation = lightness < 0.5 ? (hi - lo) / (hi + lo) : (hi - lo) / (2 - hi - lo);
    // Weakly saturated colours are pushed away from their lightness by 1/0.65; already vivid ones
    // by less, so they do not clip.
    const double t = saturation + 0.35 >= 1 ? saturation : 0.65;
    const double v = 1 / t - 1;
    const double w = lightness * 255;
    for (int k = 0; k < 3; ++k) {
        const double x = p[k];
        p[k] = static_cast<uint8_t>(std::clamp(factor * (x + v * (x - w) - 127) + 127, 0.0, 255.0));
    }
}

}  // namespace

extern "C" int32_t CorrectFading(ST_IMG img, uint8_t* pixels, int32_t level)
{
    if (!pixels) return rejected();
    const double factor = levelFactor(level);
    if (factor == 0 || img.iBitCount != 24) return kDone;
    if (!hasRows(img)) return rejected();
    for (int32_t r = 0; r < img.iHeight; ++r) {
        uint8_t* p = rowOf(img, pixels, r);
        for (int32_t x = 0; x < img.iWidth; ++x, p += 3) correctPixel(p, factor);
    }
    return kDone;
}
