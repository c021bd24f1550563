// Tone curves: piecewise linear through anchor points, rounded to the nearest integer.
#include <stdexcept>

#include "rules.h"

namespace tablegen {

Bytes makeCurve(const std::vector<Anchor>& anchors)
{
    if (anchors.size() < 2 || anchors.front().in != 0 || anchors.back().in != 255)
        throw std::invalid_argument("a curve runs from input 0 to input 255");
    Bytes curve(256);
    for (std::size_t a = 0; a + 1 < anchors.size(); ++a) {
        Anchor lo = anchors[a], hi = anchors[a + 1];
        if (hi.in <= lo.in || hi.out < lo.out) throw std::invalid_argument("anchors must rise");
        int span = hi.in - lo.in;
        for (int x = lo.in; x <= hi.in; ++x) {
            // Round half up in integers: out = lo + (x - lo.in) * rise / span.
            int num = 2 * (x - lo.in) * (hi.out - lo.out) + span;
            curve[x] = static_cast<std::uint8_t>(lo.out + num / (2 * span));
        }
    }
    return curve;
}

}  // namespace tablegen
