// Building the tone curves.
//
// Values are computed in double and truncated toward zero unless a curve says it rounds; pages
// have always come out with exactly these tables.
#include "tone_curves.h"

#include <algorithm>
#include <cmath>

#include "bezier.h"

namespace imgtuner {
namespace {

uint8_t clamped(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
uint8_t truncatedClamped(double v) { return clamped(static_cast<int>(std::clamp(v, -1.0, 256.0))); }
uint8_t roundedClamped(double v) { return truncatedClamped(std::floor(v + 0.5)); }

// The slider value −100..100 in steps of the table's 127 levels.
int32_t sliderStep(int32_t value)
{
    const double scaled = std::clamp(value * 1.27, -1000.0, 1000.0);
    return std::clamp(static_cast<int32_t>(scaled), -127, 127);
}

void drawSegment(Curve& c, int from, int to, CurvePoint p0, CurvePoint p1, CurvePoint p2)
{
    for (int i = from; i <= to; ++i) c[i] = clamped(evalBezier(i, p0, p1, p2));
}

}  // namespace

Curve brightnessCurve(int32_t value)
{
    const int s = sliderStep(value);
    Curve c{};
    if (s >= 0) {
        for (int i = 0; i <= 127; ++i) c[i] = static_cast<uint8_t>(std::min(255, i + s));
        drawSegment(c, 128, 255, {127.0, s + 127.0}, {255.0 - s, 255}, {255, 255});
    } else {
        drawSegment(c, 0, 127, {0, 0}, {-s + 0.0, 0}, {127, s + 127.0});
        for (int i = 128; i <= 255; ++i) c[i] = static_cast<uint8_t>(std::max(0, i + s));
    }
    return c;
}

Curve contrastCurve(int32_t value)
{
    const int s = sliderStep(value);
    Curve c{};
    if (s <= 0) {
        for (int i = 0; i <= 255; ++i) c[i] = clamped(127 + ((i - 127) * (s + 127)) / 127);
        return c;
    }
    // Four segments meeting at (L, G), (127, 127) and (N, H); c is a true half, so odd steps keep
    // their half level in the bends.
    const double half = s / 2.0;
    const int L = static_cast<int>(half + 64), G = static_cast<int>(64 - half);
    const int N = static_cast<int>(191 - half), H = static_cast<int>(191 + half);
    drawSegment(c, 0, L, {0, 0}, {s + 0.0, 0}, {L + 0.0, G + 0.0});
    drawSegment(c, L, 127, {L + 0.0, G + 0.0}, {127, 127.0 - s}, {127, 127});
    drawSegment(c, 127, N, {127, 127}, {127, s + 127.0}, {N + 0.0, H + 0.0});
    drawSegment(c, N, 255, {N + 0.0, H + 0.0}, {255.0 - s, 255}, {255, 255});
    return c;
}

void applyBrightContrast(Curve& plane, int32_t contrast, int32_t bright)
{
    const Curve b = brightnessCurve(bright);
    const Curve k = contrastCurve(contrast);
    if (contrast > 0) {
        compose(plane, b);
        compose(plane, k);
    } else {
        compose(plane, k);
        compose(plane, b);
    }
}

Curve colourBaseCurve()
{
    Curve c{};
    for (int i = 0; i <= 255; ++i) {
        const double x = i, x2 = x * x, x3 = x2 * x;
        double y;
        if (i < 50)
            y = x * 326.56441 / (x + 223.04027);
        else if (i < 160)
            y = 1.3433091 + 1.3679907 * x - 0.0028273626 * x2 + 9.1069919e-6 * x3;
        else
            y = 382.17813 - 0.2533356 * x - 3965432.2 / x2;
        c[i] = truncatedClamped(y);
    }
    return c;
}

Curve grayBaseCurve()
{
    Curve c{};
    for (int i = 0; i <= 255; ++i) {
        const double x = i, x2 = x * x, x3 = x2 * x;
        // The two fits meet with a step down at 80 (115 then 107); the scanner's gray response
        // was measured that way and pages have always come out with it.
        const double y = i < 80 ? 0.56917985 + 1.8279807 * x - 0.015226293 * x2 + 0.00013340606 * x3
                                : 2.4442346 + 1.4804465 * x - 0.0024925889 * x2 + 5.6432708e-6 * x3;
        c[i] = truncatedClamped(y);
    }
    return c;
}

void applyGamma(Curve& curve, float gamma)
{
    const double exponent = 1.0 / static_cast<double>(gamma);
    const double scale = std::pow(255.0, -exponent) * 255.0;
    for (auto& v : curve) {
        const double y = std::min(255.0, scale * std::pow(static_cast<double>(v), exponent));
        v = static_cast<uint8_t>(std::floor(y + 0.5));
    }
}

bool fixedCurve(int32_t kind, Curve& out)
{
    switch (kind) {
    case 1:  // lighten
        for (int i = 0; i <= 255; ++i) out[i] = roundedClamped(i * 307.24079 / (i + 57.375479));
        return true;
    case 2:  // darken
        for (int i = 0; i <= 255; ++i) out[i] = roundedClamped(0.0015186405 * (i * i) + 0.60740167 * i + 1.6013889);
        return true;
    case 3:  // S-curve: bent shadows, a straight steep middle, bent highlights
        drawSegment(out, 0, 78, {0, 0}, {58, 0}, {78, 38});
        for (int i = 78; i <= 172; ++i) out[i] = clamped(38 + (187 * (i - 78)) / 94);
        drawSegment(out, 172, 255, {172, 225}, {187, 255}, {255, 255});
        return true;
    case 4:  // negative
        for (int i = 0; i <= 255; ++i) out[i] = static_cast<uint8_t>(255 - i);
        return true;
    default:
        return false;
    }
}

}  // namespace imgtuner
