// The region calls: creation, combination and region fills.
#include <numbers>
#include "base/errors.h"
#include "dc.h"

using namespace ps::gdi;

namespace {

// Creates, combines, measures and paints regions that callers hold as HRGN handles. The creation
// calls build a Region value from a box, an ellipse or a polygon and pass it to publish, which
// wraps it in a shared RegionObject and registers that to get the handle. The other calls first
// look their handles up and fail with an error code if a lookup or an argument is bad. FillRgn and
// PaintRgn then paint through the DC's surface while holding the pixel locks of its bitmap.
HRGN publish(Region r)
{
    return static_cast<HRGN>(insertObject(std::make_shared<RegionObject>(std::move(r))));
}

}  // namespace

extern "C" {

HRGN CreateRectRgn(int x1, int y1, int x2, int y2)
{
    return publish(Region(RECT{x1, y1, x2, y2}));
}

HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2)
{
    return publish(Region::fromEllipse(RECT{x1, y1, x2, y2}));
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode)
{
    if (!pptl || cPoint < 0 || (iMode != ALTERNATE && iMode != WINDING))
        return ps::fail<HRGN>(nullptr, ERROR_INVALID_PARAMETER);
    Path p;
    for (int i = 0; i < cPoint; ++i) {
        PointD d{static_cast<double>(pptl[i].x), static_cast<double>(pptl[i].y)};
        i == 0 ? p.moveTo(d) : p.lineTo(d);
    }
    p.closeFigure();
    return publish(Region::fromPath(p, iMode == WINDING));
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode)
{
    auto dst = lookupAs<RegionObject>(hrgnDst);
    auto a = lookupAs<RegionObject>(hrgnSrc1);
    // RGN_COPY has no second source, so the first stands in for it and hrgnSrc2 may be null or
    // stale without failing the check below.
    auto b = iMode == RGN_COPY ? a : lookupAs<RegionObject>(hrgnSrc2);
    if (!dst || !a || !b)
        return ps::fail(ERROR, ERROR_INVALID_HANDLE);
    switch (iMode) {
    // Each result is computed before it is stored, so hrgnDst may also be one of the sources.
    case RGN_AND: dst->region = a->region.intersect(b->region); break;
    case RGN_OR: dst->region = a->region.unite(b->region); break;
    case RGN_XOR: dst->region = a->region.exclusiveOr(b->region); break;
    case RGN_DIFF: dst->region = a->region.subtract(b->region); break;
    case RGN_COPY: dst->region = a->region; break;
    default: return ps::fail(ERROR, ERROR_INVALID_PARAMETER);
    }
    return dst->region.complexity();
}

int GetRgnBox(HRGN hrgn, LPRECT lprc)
{
    auto r = lookupAs<RegionObject>(hrgn);
    if (!r || !lprc)
        return ps::fail(ERROR, ERROR_INVALID_PARAMETER);
    *lprc = r->region.bounds();
    return r->region.complexity();
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr)
{
    auto dc = lookupDc(hdc);
    auto r = lookupAs<RegionObject>(hrgn);
    auto b = lookupAs<Brush>(hbr);
    if (!dc || !r || !b)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    PixelLocks hold{dc->state.bitmap.get()};
    return dc->surface->paintRegion(*dc, r->region, b) ? TRUE : FALSE;
}

BOOL PaintRgn(HDC hdc, HRGN hrgn)
{
    auto dc = lookupDc(hdc);
    auto r = lookupAs<RegionObject>(hrgn);
    if (!dc || !r)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    PixelLocks hold{dc->state.bitmap.get()};
    return dc->surface->paintRegion(*dc, r->region, dc->state.brush) ? TRUE : FALSE;
}

}  // extern "C"
