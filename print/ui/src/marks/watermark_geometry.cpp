// The text watermark's arithmetic, in the integer steps the page layout has always used (truncation
// toward zero and integer halves where the printed marks depend on them).
#include "watermark_geometry.h"

#include <algorithm>
#include <cmath>

namespace driverui::marks {

namespace {
LONG T(double v) { return static_cast<LONG>(v); }  // truncation toward zero
// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2.
LONG roundHalfUp(double v) { return static_cast<LONG>(std::floor(v + 0.5)); }
}  // namespace

int WatermarkFontTenths(int points, double scale)
{
    double f = points == 36 ? 8.5 : points == 44 ? 9.6 : points == 54 ? 9.2 : points == 72 ? 9.1 : points == 88 ? 9.4 : 9.7;
    // The size is truncated before the scale and again after it: 54 points give 496, and a scale
    // of 1.5 then gives 744, where a single truncation would give 745.
    int tenths = static_cast<int>(points * f);
    if (scale != 0) tenths = static_cast<int>(tenths * scale);
    return tenths;
}

int WatermarkEscapement(int degrees)
{
    // One added turn is enough for the stated range: -45 becomes 315 and returns 3150.
    if (degrees < 0) degrees += 360;
    return (degrees * 10) % 3600;
}

Pads ItalicPads(LONG& w, LONG& h, LONG pageWidth)
{
    // The division is whole, so on a page 1000 wide a text of 9999 still takes 14 and one of 10000
    // takes 100.
    LONG k = pageWidth > 0 && w / pageWidth >= 10 ? 100 : 14;
    Pads p{roundHalfUp(static_cast<double>(w) / k), roundHalfUp(static_cast<double>(h) / k)};
    w += p.px;
    h += p.py;
    return p;
}

double RingShare(size_t chars)
{
    return chars <= 1 ? 1.0 / 4 : chars == 2 ? 1.0 / 3 : chars == 3 ? 1.0 / 6 : 1.0 / 8;
}

void LayOut(TextLayout& l)
{
    double radians = l.angle * 3.14159 / 1800;
    // Sizes need only the magnitudes; the direction of the tilt stays in the angle.
    l.s = std::fabs(std::sin(radians));
    l.c = std::fabs(std::cos(radians));
    l.W = l.s * l.h + l.c * l.w;
    l.H = l.c * l.h + l.s * l.w;
    l.t0 = std::max<LONG>(25, 25 * (l.points / 36));
    // At right angles the cosine is almost 0 and dividing by it would explode, so the step stays
    // as it is. Steep tilts divide by the sine: at 450, 25 / 0.7071 gives 35.
    if (l.angle == 900 || l.angle == 2700) l.t = l.t0;
    else if ((l.angle >= 450 && l.angle <= 899) || (l.angle >= 2701 && l.angle <= 3150)) l.t = T(l.t0 / l.s);
    else l.t = T(l.t0 / l.c);
    if (l.border == 1) {
        LONG longer = std::max(l.w, l.h);
        l.D = longer + roundHalfUp(longer * RingShare(l.textChars));
        l.tileW = l.tileH = l.D;
        l.bw = l.w;
        l.bh = l.h;
        return;
    }
    l.bw = l.w;
    l.bh = l.h;
    if (l.border == 2) {
        // The pads grow by the same fifth so that TextOrigin centres the text in the frame. They
        // accumulate, so run this once per set of inputs.
        LONG fw = roundHalfUp(l.w / 5.0), fh = roundHalfUp(l.h / 5.0);
        l.bw += fw;
        l.bh += fh;
        l.pads.px += fw;
        l.pads.py += fh;
    }
    l.tileW = T(l.bw * l.c + l.bh * l.s);
    l.tileH = T(l.bh * l.c + l.bw * l.s);
}

POINT TilePlace(const TextLayout& l, int position, LONG P, LONG Q)
{
    const LONG w = l.tileW, h = l.tileH, t = l.t;
    // Above 900 the text runs downward and x stands for the tile's right edge, which TextOrigin
    // relies on. With P 1000 and w 200 the centred x is 600, not 400.
    const bool back = l.angle > 900;
    LONG left = 2 * t + (back ? w : 0);
    LONG centreX = back ? P - (P - w) / 2 : (P - w) / 2;
    LONG centreY = (Q - h) / 2;
    switch (position) {
    case 1: return {left, t};
    case 2: return {centreX, t};
    case 3: return {back ? P - t : P - 2 * t - w, t};
    case 4: return {left, centreY};
    case 6: return {back ? P - 2 * t : P - w - t, centreY};
    case 7: return {left, Q - h - t};
    case 8: return {centreX, Q - h - t};
    case 9: return {back ? P - t : P - w - t, Q - h - t};
    default: return {centreX, centreY};
    }
}

POINT TextOrigin(const TextLayout& l, LONG x, LONG y)
{
    const double s = l.s, c = l.c;
    const LONG px = l.pads.px, py = l.pads.py;
    if (l.border == 1) {
        const double D = l.D;
        // The start lies one text height above the bottom of the centred turned box. Flat, with D
        // 100, h 20 and no pads: 100 - 40 - 20 puts it 40 below y.
        if (l.angle < 2700)
            return {T((D - l.W) / 2 + x + px * c / 2), T(y + D - (D - l.H) / 2 - py * s - T(l.h * c))};
        return {T((D - l.W) / 2 + x - D + px * s / 2 + T(l.h * s)), T((D - l.H) / 2 + y + py * s / 2)};
    }
    if (l.angle <= 900)
        return {x + T((py / 2) * s) + T((px / 2) * c), y + T((py / 2) * c) + T((l.bw - px / 2) * s)};
    return {x - T((py / 2) * s) - T((l.bw - px / 2) * c), y + T((px / 2) * s) + T((py / 2) * c)};
}

}  // namespace driverui::marks
