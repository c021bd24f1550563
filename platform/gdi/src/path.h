// Device-space paths: figures of straight segments, with every curve flattened to within a quarter pixel.
#pragma once

#include <vector>

#include "base/records.h"

typedef struct _cairo cairo_t;

namespace ps::gdi {

struct PointD {
    double x;
    double y;
};

struct Figure {
    std::vector<PointD> points;
    bool closed = false;
};

class Path {
public:
    // Curves are flattened until no chord strays more than this from the curve (device pixels).
    static constexpr double kFlatness = 0.25;

    void moveTo(PointD p);
    void lineTo(PointD p);
    // A cubic Bézier from the current point through two control points to the end point.
    void bezierTo(PointD c1, PointD c2, PointD end);
    // An elliptical arc of the ellipse in box from angle a0 sweeping by `sweep` radians (screen
    // coordinates: positive sweeps turn counter-clockwise on the page, as GDI's default direction).
    void arc(const double box[4], double a0, double sweep, bool startFigure);
    void closeFigure();
    void append(const Path& other);

    bool empty() const { return figures_.empty(); }
    const std::vector<Figure>& figures() const { return figures_; }
    std::vector<Figure>& figures() { return figures_; }
    bool hasCurrent() const { return !figures_.empty() && !figures_.back().points.empty(); }
    PointD current() const { return figures_.back().points.back(); }

    // The smallest pixel rectangle holding every pixel a fill or one-pixel stroke may touch.
    RECT pixelBounds(double grow = 0) const;
    void appendTo(cairo_t* cr) const;
    void transform(double m11, double m12, double m21, double m22, double dx, double dy);

private:
    std::vector<Figure> figures_;
};

}  // namespace ps::gdi
