// The quadratic Bézier segment that the brightness, contrast and fixed curves are drawn with.
#pragma once

namespace imgtuner {

struct CurvePoint {
    double x;
    double y;
};

// y at `x` of the segment from p0 through control p1 to p2 (x rising along it), rounded half up.
// Not clamped: callers limit it to 0..255.
int evalBezier(double x, CurvePoint p0, CurvePoint p1, CurvePoint p2);

}  // namespace imgtuner
