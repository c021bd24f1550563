// Path building and curve flattening.
#include "path.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <numbers>

namespace ps::gdi {
namespace {

// Measures to the endless line through a and b: the cross product divided by the chord's length
// leaves the height of p above it.
double distanceToChord(PointD p, PointD a, PointD b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double len = std::hypot(dx, dy);
    // A curve that ends where it starts has a chord of no length, so the distance to that point is
    // used and the division by len avoided.
    if (len < 1e-12)
        return std::hypot(p.x - a.x, p.y - a.y);
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// Subdivides until the control polygon lies within the flatness of its chord; a Bézier never strays
// further from its chord than its control points do, so the segments keep within that distance.
void flattenBezier(std::vector<PointD>& out, PointD p0, PointD p1, PointD p2, PointD p3, int depth)
{
    // Appends only the end point, so p0 must already be the last entry of out. The depth limit
    // stops the recursion at 65536 segments at most.
    if (depth >= 16 || std::max(distanceToChord(p1, p0, p3), distanceToChord(p2, p0, p3)) <= Path::kFlatness) {
        out.push_back(p3);
        return;
    }
    auto mid = [](PointD a, PointD b) { return PointD{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    // Halving (0,0), (0,4), (4,4), (4,0) gives p012 (1,3), p123 (3,3) and m (2,3), a point on the
    // curve where both halves meet.
    PointD p01 = mid(p0, p1), p12 = mid(p1, p2), p23 = mid(p2, p3);
    PointD p012 = mid(p01, p12), p123 = mid(p12, p23), m = mid(p012, p123);
    flattenBezier(out, p0, p01, p012, m, depth + 1);
    flattenBezier(out, m, p123, p23, p3, depth + 1);
}

}  // namespace

void Path::moveTo(PointD p)
{
    if (!figures_.empty() && figures_.back().points.size() == 1 && !figures_.back().closed)
        figures_.back().points[0] = p;  // a lone move is replaced, as GDI does
    else
        figures_.push_back(Figure{{p}, false});
}

void Path::lineTo(PointD p)
{
    // After a closed figure the new one starts at the closed one's last stored point, not its
    // first. Without a current point it starts at p and so holds p twice.
    if (figures_.empty() || figures_.back().closed)
        figures_.push_back(Figure{{hasCurrent() ? current() : p}, false});
    figures_.back().points.push_back(p);
}

void Path::bezierTo(PointD c1, PointD c2, PointD end)
{
    if (figures_.empty() || figures_.back().closed)
        figures_.push_back(Figure{{hasCurrent() ? current() : c1}, false});
    PointD start = figures_.back().points.back();
    flattenBezier(figures_.back().points, start, c1, c2, end, 0);
}

void Path::arc(const double box[4], double a0, double sweep, bool startFigure)
{
    double cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
    double rx = (box[2] - box[0]) / 2, ry = (box[3] - box[1]) / 2;
    auto at = [&](double a) { return PointD{cx + rx * std::cos(a), cy - ry * std::sin(a)}; };
    if (startFigure)
        figures_.push_back(Figure{{at(a0)}, false});
    else
        lineTo(at(a0));
    // A piece turns a quarter at most, to keep the cubic close to the ellipse. The 1e-9 keeps
    // rounding from splitting a full turn into five pieces instead of four.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    double step = sweep / pieces;
    // Length of the control arms along the tangent, about 0.5523 for a quarter turn. It takes the
    // sign of the sweep, so both directions share the formulas below.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        double s = a0 + step * i, e = s + step;
        PointD p0 = at(s), p3 = at(e);
        PointD c1{p0.x - k * rx * std::sin(s), p0.y - k * ry * std::cos(s)};
        PointD c2{p3.x + k * rx * std::sin(e), p3.y + k * ry * std::cos(e)};
        flattenBezier(figures_.back().points, p0, c1, c2, p3, 0);
    }
}

void Path::closeFigure()
{
    // The first point is not repeated at the end; whoever walks the points must check the flag to
    // draw the last side.
    if (!figures_.empty() && !figures_.back().points.empty())
        figures_.back().closed = true;
}

void Path::append(const Path& other)
{
    figures_.insert(figures_.end(), other.figures_.begin(), other.figures_.end());
}

RECT Path::pixelBounds(double grow) const
{
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Figure& f : figures_)
        for (PointD p : f.points) {
            x0 = std::min(x0, p.x); y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x); y1 = std::max(y1, p.y);
        }
    // Still inverted means no point was seen.
    if (x0 > x1)
        return RECT{0, 0, 0, 0};
    auto clampL = [](double v) { return static_cast<LONG>(std::clamp(v, -1e8, 1e8)); };
    // The clamp keeps the conversion to LONG in range. Right and bottom are exclusive: x from 2.3
    // to 5.0 without grow gives 2 and 6.
    return RECT{clampL(std::floor(x0 - grow)), clampL(std::floor(y0 - grow)), clampL(std::ceil(x1 + grow)) + 1,
                clampL(std::ceil(y1 + grow)) + 1};
}

void Path::appendTo(cairo_t* cr) const
{
    for (const Figure& f : figures_) {
        if (f.points.empty())
            continue;
        cairo_move_to(cr, f.points[0].x, f.points[0].y);
        for (size_t i = 1; i < f.points.size(); ++i)
            cairo_line_to(cr, f.points[i].x, f.points[i].y);
        if (f.closed)
            cairo_close_path(cr);
    }
}

void Path::transform(double m11, double m12, double m21, double m22, double dx, double dy)
{
    // Moves points that are already flattened, so enlarging also enlarges the flattening error: a
    // scale of 4 turns a quarter pixel into one.
    for (Figure& f : figures_)
        for (PointD& p : f.points)
            p = PointD{p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy};
}

}  // namespace ps::gdi
