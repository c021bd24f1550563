// Regions as banded rectangle lists: the shape of clip regions and region fills on every surface.
#pragma once

#include <vector>

#include "base/records.h"
#include "gdi_object.h"

namespace ps::gdi {

class Path;

// Disjoint rectangles sorted top to bottom, then left to right; rectangles of one band share top and
// bottom, and bands that would continue each other are merged. Right and bottom are exclusive.
class Region {
public:
    Region() = default;
    explicit Region(const RECT& r);
    static Region fromRects(std::vector<RECT> rects);  // any rectangles; overlaps are merged
    // The pixels whose centres a fill of the path covers (the rule cairo's unantialiased fill uses).
    static Region fromPath(const Path& path, bool winding);
    // The pixels cairo's unantialiased fill of the ellipse inscribed in the box covers.
    static Region fromEllipse(const RECT& box);

    bool empty() const { return rects_.empty(); }
    const std::vector<RECT>& rects() const { return rects_; }
    std::vector<RECT>& rects() { return rects_; }  // for builders that keep the banded order
    RECT bounds() const;
    bool contains(const RECT& r) const;       // r wholly inside
    int complexity() const;                   // NULLREGION, SIMPLEREGION or COMPLEXREGION

    Region intersect(const Region& o) const;
    Region unite(const Region& o) const;
    Region subtract(const Region& o) const;
    Region exclusiveOr(const Region& o) const;
    Region intersect(const RECT& r) const { return intersect(Region(r)); }
    void offset(int dx, int dy);

private:
    std::vector<RECT> rects_;
};

class RegionObject : public GdiObject {
public:
    explicit RegionObject(Region r) : GdiObject(ObjectKind::Region), region(std::move(r)) {}
    Region region;
};

inline bool rectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT intersectRect(const RECT& a, const RECT& b);
RECT normalizedRect(RECT r);

}  // namespace ps::gdi
