// Widening a path by a geometric pen: every piece is drawn counter-clockwise on the page so that a
// winding fill of all of them is their union.
#include "pen_widening.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ps::gdi {
namespace {

// Signed area; positive for counter-clockwise on a y-down page is negative in these coordinates.
double area(const std::vector<PointD>& pts)
{
    // Shoelace sum, with the last point wrapping round to the first: (0,0), (1,0), (1,1), (0,1)
    // gives +1, and the reverse order -1.
    double a = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const PointD& p = pts[i];
        const PointD& q = pts[(i + 1) % pts.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

void addPiece(Path& out, std::vector<PointD> pts)
{
    if (pts.size() < 3)
        return;
    // Pieces overlap at joins and caps. With one shared direction their winding numbers add up;
    // opposite ones would cancel and leave holes in the fill.
    if (area(pts) < 0)
        std::reverse(pts.begin(), pts.end());
    out.moveTo(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        out.lineTo(pts[i]);
    out.closeFigure();
}

void addDisc(Path& out, PointD c, double r)
{
    double box[4] = {c.x - r, c.y - r, c.x + r, c.y + r};
    Path disc;
    // The radius decides how round this gets: at 0.5 each quarter already lies within the
    // flatness, so the disc becomes a four-cornered diamond.
    disc.arc(box, 0, 2 * std::numbers::pi, true);
    addPiece(out, disc.figures().front().points);
}

}  // namespace

Path widenPath(const Path& path, double width, ULONG join, ULONG endCap, double miterLimit)
{
    Path out;
    double h = width / 2;
    for (const Figure& f : path.figures()) {
        std::vector<PointD> pts;
        // Repeated points are dropped because a segment of no length would make normal() divide by
        // zero.
        for (PointD p : f.points)
            if (pts.empty() || std::hypot(p.x - pts.back().x, p.y - pts.back().y) > 1e-9)
                pts.push_back(p);
        // A closed figure may also store its first point again at the end; the wrap-around segment
        // would then have no length.
        if (f.closed && pts.size() > 2 && std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y) < 1e-9)
            pts.pop_back();
        // A figure shrunk to one point has no direction, so the square cap is aligned to the axes,
        // and a cap that is neither round nor square draws nothing.
        if (pts.size() == 1) {
            if (endCap == ENDCAP_ROUND)
                addDisc(out, pts[0], h);
            else if (endCap == ENDCAP_SQUARE)
                addPiece(out, {{pts[0].x - h, pts[0].y - h}, {pts[0].x + h, pts[0].y - h}, {pts[0].x + h, pts[0].y + h},
                               {pts[0].x - h, pts[0].y + h}});
            continue;
        }
        size_t segments = f.closed ? pts.size() : pts.size() - 1;
        // The segment's direction turned by 90 degrees and scaled to half the pen width: (0,0) to
        // (10,0) with h 2 gives (0,2).
        auto normal = [&](PointD a, PointD b) {
            double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            return PointD{-dy / len * h, dx / len * h};
        };
        for (size_t i = 0; i < segments; ++i) {
            PointD a = pts[i], b = pts[(i + 1) % pts.size()];
            PointD n = normal(a, b);
            double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            PointD t{dx / len * h, dy / len * h};
            bool first = !f.closed && i == 0, last = !f.closed && i + 1 == segments;
            // Square caps lengthen the end segments by h: (0,0) to (10,0) with h 2 runs from -2 to
            // 12. A single segment is both first and last.
            if (endCap == ENDCAP_SQUARE) {
                if (first)
                    a = PointD{a.x - t.x, a.y - t.y};
                if (last)
                    b = PointD{b.x + t.x, b.y + t.y};
            }
            addPiece(out, {{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
        }
        // Joins at inner vertices (every vertex of a closed figure).
        size_t firstJoin = f.closed ? 0 : 1, lastJoin = f.closed ? pts.size() : pts.size() - 1;
        // Flattened curves get a join at each of their inner points too, as nothing here tells
        // those from real corners.
        for (size_t i = firstJoin; i < lastJoin; ++i) {
            PointD prev = pts[(i + pts.size() - 1) % pts.size()], v = pts[i], next = pts[(i + 1) % pts.size()];
            if (join == JOIN_ROUND) {
                addDisc(out, v, h);
                continue;
            }
            // The segments' rectangles overlap on the inner side of a turn, so only the wedge
            // between o1 and o2 on the outer side needs filling.
            PointD n1 = normal(prev, v), n2 = normal(v, next);
            double cross = (v.x - prev.x) * (next.y - v.y) - (v.y - prev.y) * (next.x - v.x);
            double side = cross > 0 ? -1 : 1;  // the outer side of the turn
            PointD o1{v.x + side * n1.x, v.y + side * n1.y}, o2{v.x + side * n2.x, v.y + side * n2.y};
            std::vector<PointD> piece{v, o1, o2};
            if (join == JOIN_MITER) {
                // Miter length over pen width, from the half-angle formula. For (0,0), (10,0),
                // (10,10) with h 1 the cosine is 0, the ratio 1.414 and the tip (11,-1). Above the
                // limit the bevel triangle stays.
                double cosTheta = (n1.x * n2.x + n1.y * n2.y) / (h * h);
                double miter = 1 / std::sqrt(std::max(1e-12, (1 + cosTheta) / 2));
                if (miter <= miterLimit) {
                    PointD m{n1.x + n2.x, n1.y + n2.y};
                    double ml = std::hypot(m.x, m.y);
                    // When the path turns straight back the normals cancel out and give the tip no
                    // direction.
                    if (ml > 1e-12)
                        piece = {v, o1, {v.x + side * m.x / ml * h * miter, v.y + side * m.y / ml * h * miter}, o2};
                }
            }
            addPiece(out, piece);
        }
        // Half of each disc reaches past the end and forms the cap; the other half overlaps the
        // segment. Closed figures have no ends.
        if (!f.closed && endCap == ENDCAP_ROUND) {
            addDisc(out, pts.front(), h);
            addDisc(out, pts.back(), h);
        }
    }
    return out;
}

}  // namespace ps::gdi
