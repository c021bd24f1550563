// Builds the contrast, gamma and balance curves and shifts saturation in HSV.
#include "adjustments.h"

#include <algorithm>
#include <cmath>

namespace cms {

namespace {

// Turns small adjustment indices into 256-entry byte curves and shifts the saturation of single
// colours. Each builder looks up an amount and passes a per-entry formula to fill, which pins both
// ends of the curve. isNeutral screens out indices above 5 before any lookup, so the six-entry
// tables are not read past their end.
constexpr double kContrast[6] = {0, -0.2, -0.1, 0, 0.1, 0.2};
constexpr double kGamma[6] = {1.0, 0.8, 0.9, 1.0, 1.1, 1.2};
constexpr float kSaturation[6] = {0, -0.1f, -0.05f, 0, 0.1f, 0.2f};
constexpr int kBalance[6] = {0, -16, -8, 0, 8, 16};

std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Entries 0 and 255 stay put: paper white and full ink never move.
template <typename F>
void fill(CurveBytes& curve, F&& entry)
{
    curve[0] = 0;
    curve[255] = 255;
    for (int v = 1; v < 255; ++v) curve[v] = entry(v);
}

}  // namespace

void buildContrastCurve(std::uint8_t index, CurveBytes& curve)
{
    double x = isNeutral(index) ? 0.0 : kContrast[index];
    // Scales the distance from mid-grey 128. With index 5, 200 becomes 72 * 1.2 + 128 = 214.4,
    // stored as 214, and 20 becomes -1.6, clamped to 0.
    fill(curve, [x](int v) { return clampByte(std::trunc((v - 128) * (1 + x) + 128)); });
}

void buildGammaCurve(std::uint8_t index, CurveBytes& curve)
{
    double g = isNeutral(index) ? 1.0 : kGamma[index];
    // A gamma above 1 raises the middle values: with index 5, 64 becomes 80.
    fill(curve, [g](int v) { return clampByte(std::trunc(255.0 * std::pow(v / 255.0, 1.0 / g))); });
}

void buildBalanceCurve(std::uint8_t index, CurveBytes& curve)
{
    int o = isNeutral(index) ? 0 : kBalance[index];
    fill(curve, [o](int v) { return static_cast<std::uint8_t>(std::clamp(v + o, 0, 255)); });
}

void saturate(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    // Greys must leave here: their delta is 0, which the hue formulas divide by. Any colour that
    // passes also has max above 0, as the saturation division needs.
    if (isNeutral(index) || (red == green && green == blue)) return;
    float r = red / 255.0f, g = green / 255.0f, b = blue / 255.0f;
    float max = std::max({r, g, b}), min = std::min({r, g, b});
    float delta = max - min;
    float hue;
    if (max == r)
        hue = 60.0f * ((g - b) / delta);
    else if (max == g)
        hue = 60.0f * (2.0f + (b - r) / delta);
    else
        hue = 60.0f * (4.0f + (r - g) / delta);
    // Negative when red is largest and blue exceeds green: 200, 100, 150 gives -30, which wraps to
    // 330.
    if (hue < 0) hue += 360.0f;
    // The change is added to the saturation, not multiplied. With index 5, 200, 100, 150 goes from
    // 0.5 to 0.7 and comes out near 200, 60, 130; the largest channel holds because val is
    // unchanged.
    float sat = std::clamp(delta / max + kSaturation[index], 0.0f, 1.0f);
    float val = std::clamp(max, 0.0f, 1.0f);

    hue = std::fmod(hue, 360.0f);
    if (hue < 0) hue += 360.0f;
    float sector = std::floor(hue / 60.0f);
    float f = hue / 60.0f - sector;
    float p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
    float out[3];
    switch (static_cast<int>(sector)) {
    case 0: out[0] = val, out[1] = t, out[2] = p; break;
    case 1: out[0] = q, out[1] = val, out[2] = p; break;
    case 2: out[0] = p, out[1] = val, out[2] = t; break;
    case 3: out[0] = p, out[1] = q, out[2] = val; break;
    case 4: out[0] = t, out[1] = p, out[2] = val; break;
    default: out[0] = val, out[1] = p, out[2] = q; break;
    }
    auto toByte = [](float c) { return static_cast<std::uint8_t>(std::clamp(std::trunc(c * 255.0f), 0.0f, 255.0f)); };
    red = toByte(out[0]);
    green = toByte(out[1]);
    blue = toByte(out[2]);
}

}  // namespace cms
