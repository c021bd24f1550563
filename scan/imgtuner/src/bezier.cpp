// Inverting x(t) of a quadratic Bézier segment and evaluating y(t).
#include "bezier.h"

#include <cmath>

namespace imgtuner {

int evalBezier(double x, CurvePoint p0, CurvePoint p1, CurvePoint p2)
{
    const double a = p0.x, b = p0.y, c = p1.x, d = p1.y, e = p2.x, f = p2.y;
    const double E = a - 2 * c + e;
    double t = 0;
    if (E != 0) {
        // x(t) = (1-t)²a + 2t(1-t)c + t²e solved for t; take the root that lies on the segment.
        const double h = std::sqrt(std::fmax(0.0, (c - a) * (c - a) - E * (a - x)));
        t = (h + a - c) / E;
        if (t < 0 || t > 1) t = (a - c - h) / E;
    } else if (a != c) {
        t = (a - x) / (2 * a - 2 * c);
    }
    const double y = 2 * t * (1 - t) * d + (1 - t) * (1 - t) * b + t * t * f;
    return static_cast<int>(y + 0.5);
}

}  // namespace imgtuner
