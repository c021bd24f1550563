// Banded regions: boolean operations by a sweep over the bands, and rasterised regions from paths.
#include "region.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <numbers>

#include "gdi/gdi.h"
#include "path.h"

namespace ps::gdi {
namespace {

using Spans = std::vector<std::pair<LONG, LONG>>;  // sorted, disjoint [left, right)

// The x spans of a banded list at the band that covers y (empty when none does).
Spans spansAt(const std::vector<RECT>& rects, LONG y)
{
    Spans s;
    for (const RECT& r : rects) {
        // Rectangles are sorted by top, so none after this one can cover y. Bottom is exclusive:
        // at y = 5 a band 0 to 5 no longer counts and a band 5 to 9 does.
        if (r.top > y)
            break;
        if (r.bottom > y)
            s.emplace_back(r.left, r.right);
    }
    return s;
}

template <class Op>
Spans combine(const Spans& a, const Spans& b, Op inside)
{
    // Membership can change only at an edge of either list, so testing the left end of each
    // interval decides all of it. Subtracting [4, 6) from [0, 10) tests at 0, 4 and 6 and leaves
    // [0, 4) and [6, 10).
    std::vector<LONG> xs;
    for (auto& [l, r] : a) { xs.push_back(l); xs.push_back(r); }
    for (auto& [l, r] : b) { xs.push_back(l); xs.push_back(r); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    auto in = [](const Spans& s, LONG x) {
        for (auto& [l, r] : s)
            if (x >= l && x < r)
                return true;
        return false;
    };
    Spans out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        if (!inside(in(a, xs[i]), in(b, xs[i])))
            continue;
        // Pieces that touch are joined, so equal shapes get equal spans. appendBand() needs that
        // to recognise a band that continues.
        if (!out.empty() && out.back().second == xs[i])
            out.back().second = xs[i + 1];
        else
            out.emplace_back(xs[i], xs[i + 1]);
    }
    return out;
}

// Appends one band, merging it into the previous band when that one ends here with the same spans.
void appendBand(std::vector<RECT>& out, LONG top, LONG bottom, const Spans& spans, size_t& lastBandStart)
{
    // An empty band leaves a gap. The next band's top then differs from the last bottom, so the
    // two are not merged across it.
    if (spans.empty())
        return;
    size_t n = out.size() - lastBandStart;
    // lastBandStart is the index of the last band's first rectangle. Callers start it at 0, keep
    // it for the whole list and append from top to bottom.
    if (lastBandStart < out.size() && out[lastBandStart].bottom == top && n == spans.size()) {
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = out[lastBandStart + i].left == spans[i].first && out[lastBandStart + i].right == spans[i].second;
        if (same) {
            for (size_t i = 0; i < n; ++i)
                out[lastBandStart + i].bottom = bottom;
            return;
        }
    }
    lastBandStart = out.size();
    for (auto& [l, r] : spans)
        out.push_back(RECT{l, top, r, bottom});
}

template <class Op>
std::vector<RECT> sweep(const std::vector<RECT>& a, const std::vector<RECT>& b, Op inside)
{
    // Between two neighbouring horizontal edges the spans do not change, so one sample at the
    // upper edge serves the whole strip. The operation must be false for (false, false), as
    // nothing beyond the outermost edges is visited.
    std::vector<LONG> ys;
    for (const RECT& r : a) { ys.push_back(r.top); ys.push_back(r.bottom); }
    for (const RECT& r : b) { ys.push_back(r.top); ys.push_back(r.bottom); }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<RECT> out;
    size_t lastBand = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i)
        appendBand(out, ys[i], ys[i + 1], combine(spansAt(a, ys[i]), spansAt(b, ys[i]), inside), lastBand);
    return out;
}

}  // namespace

RECT intersectRect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that only touch, such as 0 to 5 and 5 to 9, have no common pixel. Every empty
    // result is returned as the same zero rectangle.
    return rectEmpty(r) ? RECT{0, 0, 0, 0} : r;
}

RECT normalizedRect(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

Region::Region(const RECT& r)
{
    RECT n = normalizedRect(r);
    // An empty rectangle is not stored, so an empty region is exactly one with an empty list.
    // empty() and complexity() depend on this.
    if (!rectEmpty(n))
        rects_.push_back(n);
}

Region Region::fromRects(std::vector<RECT> rects)
{
    Region out;
    // Uniting one at a time restores order and banding whatever the input. Each step sweeps the
    // whole result so far, so long lists get costly.
    for (const RECT& r : rects)
        out = out.unite(Region(r));
    return out;
}

namespace {

// Rasterises with cairo's unantialiased fill (pixel centres) into an A8 mask and reads its runs.
template <class Draw>
Region rasterize(RECT box, bool winding, Draw draw)
{
    Region out;
    if (rectEmpty(box))
        return out;
    int w = box.right - box.left, h = box.bottom - box.top;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // The mask is only as large as the box, so the box's corner is moved to its origin. Whatever
    // the path has outside the box is cut off.
    cairo_translate(cr, -box.left, -box.top);
    // The callback only adds to the path; the fill follows here.
    draw(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    size_t lastBand = 0;
    for (int y = 0; y < h; ++y) {
        Spans spans;
        const unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < w;) {
            if (!row[x]) { ++x; continue; }
            int start = x;
            while (x < w && row[x])
                ++x;
            // The end is exclusive: in a box starting at 10, a row 0, 1, 1, 0 gives the span [11,
            // 13).
            spans.emplace_back(box.left + start, box.left + x);
        }
        // Each row is offered as a band one pixel high, and equal neighbours merge, so a plain
        // rectangle ends up as one entry.
        appendBand(out.rects(), box.top + y, box.top + y + 1, spans, lastBand);
    }
    cairo_surface_destroy(s);
    return out;
}

}  // namespace

Region Region::fromPath(const Path& path, bool winding)
{
    return rasterize(path.pixelBounds(), winding, [&](cairo_t* cr) { path.appendTo(cr); });
}

Region Region::fromEllipse(const RECT& box)
{
    RECT b = normalizedRect(box);
    if (rectEmpty(b))
        return Region();
    return rasterize(b, true, [&](cairo_t* cr) {
        cairo_save(cr);
        // A unit circle is moved and scaled to fit the box: 10 by 4 at the origin gives centre (5,
        // 2) and radii 5 and 2.
        cairo_translate(cr, (b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0);
        cairo_scale(cr, (b.right - b.left) / 2.0, (b.bottom - b.top) / 2.0);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cr);
    });
}

RECT Region::bounds() const
{
    if (rects_.empty())
        return RECT{0, 0, 0, 0};
    // The top needs no comparison, since the first rectangle belongs to the topmost band.
    RECT b = rects_.front();
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::contains(const RECT& r) const
{
    if (rectEmpty(r))
        return true;
    // The rectangle may be covered by several bands together, so it is not enough to look for one
    // that encloses it. It lies inside when nothing remains after the region is taken away.
    Region rest = Region(r).subtract(*this);
    return rest.empty();
}

int Region::complexity() const
{
    // Counting works because bands are merged: a rectangular area built by the sweep is held as a
    // single entry.
    return rects_.empty() ? NULLREGION : rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Region Region::intersect(const Region& o) const
{
    Region r;
    r.rects_ = sweep(rects_, o.rects_, [](bool a, bool b) { return a && b; });
    return r;
}

Region Region::unite(const Region& o) const
{
    Region r;
    r.rects_ = sweep(rects_, o.rects_, [](bool a, bool b) { return a || b; });
    return r;
}

Region Region::subtract(const Region& o) const
{
    Region r;
    // The order matters here, unlike in the other three operations: o is taken away from this
    // region.
    r.rects_ = sweep(rects_, o.rects_, [](bool a, bool b) { return a && !b; });
    return r;
}

Region Region::exclusiveOr(const Region& o) const
{
    Region r;
    r.rects_ = sweep(rects_, o.rects_, [](bool a, bool b) { return a != b; });
    return r;
}

void Region::offset(int dx, int dy)
{
    // Moving everything by the same amount keeps the order and the bands, so no new sweep is
    // needed.
    for (RECT& r : rects_) {
        r.left += dx; r.right += dx;
        r.top += dy; r.bottom += dy;
    }
}

}  // namespace ps::gdi
