// Lines, shapes and the path bracket: each call becomes a device-space path that goes to the DC's
// surface, or joins the DC's path between BeginPath and EndPath.
#include <cmath>
#include <numbers>

#include "base/errors.h"
#include "dc.h"

using namespace ps::gdi;

namespace {

// Turns line and shape calls into device-space paths, then draws them or collects them while a
// path bracket is open. Shape calls reach their DC through withDc, build a Path and end in emit,
// which either appends it to dc.path or draws it under the bitmap's pixel locks. The bracket is
// state on the DC: BeginPath sets inPath, EndPath trades it for pathDone, and FillPath, StrokePath
// or StrokeAndFillPath then uses the stored path up. FillRect and PatBlt build no path and go
// straight to the surface, even inside a bracket.
PointD dev(const Dc& dc, POINT p)
{
    POINT d = dc.toDevice(p);
    return PointD{static_cast<double>(d.x), static_cast<double>(d.y)};
}

enum class Draw { Stroke, Fill, Both };

BOOL emit(Dc& dc, Path&& path, Draw how)
{
    // Inside a bracket nothing is drawn and `how` is ignored: the choice of stroke or fill falls
    // to the call that later consumes the path.
    if (dc.inPath) {
        dc.path.append(path);
        return TRUE;
    }
    bool ok = false;
    // Held until the function returns, so the surface does all its work on the bitmap under one
    // lock.
    PixelLocks hold{dc.state.bitmap.get()};
    switch (how) {
    case Draw::Stroke: ok = dc.surface->strokePath(dc, path); break;
    case Draw::Fill: ok = dc.surface->fillPath(dc, path); break;
    case Draw::Both: ok = dc.surface->strokeAndFillPath(dc, path); break;
    }
    return ok ? TRUE : FALSE;
}

// Runs f only on a DC that was found, so the callbacks take a reference and need no handle check
// of their own.
template <class F>
BOOL withDc(HDC hdc, F f)
{
    auto dc = lookupDc(hdc);
    if (!dc)
        return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    return f(*dc);
}

// The device box of a shape: GDI's closed shapes run from left/top to right−1/bottom−1.
bool deviceBox(const Dc& dc, int l, int t, int r, int b, double box[4])
{
    RECT d = dc.toDeviceRect(RECT{l, t, r, b});
    // A box less than one pixel wide or high has nothing to draw; callers report that as success.
    // With a one-to-one mapping, 0 to 10 becomes 0 to 9, and 0 to 1 becomes 0 to 0, a box of zero
    // width that still passes.
    if (d.right - d.left < 1 || d.bottom - d.top < 1)
        return false;
    box[0] = d.left;
    box[1] = d.top;
    box[2] = d.right - 1;
    box[3] = d.bottom - 1;
    return true;
}

// The parametric angle on the ellipse of `box` where the ray from its centre through p leaves it.
double radialAngle(const double box[4], PointD p)
{
    double cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
    // A one-pixel box has a radius of zero, so the floor of 1e-9 keeps the divisions below finite.
    double rx = std::max(1e-9, (box[2] - box[0]) / 2), ry = std::max(1e-9, (box[3] - box[1]) / 2);
    // Device y grows downwards, so it is negated to make angles grow counter-clockwise. For the
    // box 0,0,10,10 and the point (5,0), this is atan2(1, 0), a quarter turn, which is the top of
    // the ellipse.
    return std::atan2(-(p.y - cy) / ry, (p.x - cx) / rx);
}

// An arc counter-clockwise on the page from the first radial to the second; the two angles equal
// give the whole ellipse.
Path arcPath(const Dc& dc, const double box[4], POINT r1, POINT r2, double* a0 = nullptr, double* sweepOut = nullptr)
{
    double s = radialAngle(box, dev(dc, r1)), e = radialAngle(box, dev(dc, r2));
    double sweep = e - s;
    // Brings the sweep into the range above 0 and up to a full turn. From a quarter turn to angle
    // 0 the difference is −π/2, which becomes 3π/2: the long way round, counter-clockwise. The
    // small tolerance makes angles that differ only by rounding count as equal.
    while (sweep <= 1e-12)
        sweep += 2 * std::numbers::pi;
    if (dc.scaleX() * dc.scaleY() < 0) {  // a mirrored mapping draws the arc the other way round
        // Takes the complementary arc between the same two radials: a sweep of 3π/2 becomes −π/2.
        sweep -= 2 * std::numbers::pi;
    }
    Path p;
    p.arc(box, s, sweep, true);
    if (a0)
        *a0 = s;
    if (sweepOut)
        *sweepOut = sweep;
    return p;
}

}  // namespace

extern "C" {

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    return withDc(hdc, [&](Dc& dc) {
        // The old position must be copied out before the next line overwrites it.
        if (lppt)
            *lppt = dc.state.current;
        dc.state.current = POINT{x, y};
        if (dc.inPath)
            dc.path.moveTo(dev(dc, dc.state.current));
        return TRUE;
    });
}

BOOL LineTo(HDC hdc, int x, int y)
{
    return withDc(hdc, [&](Dc& dc) {
        Path p;
        // Adds to dc.path directly instead of through emit, because a separate path with its own
        // moveTo would start a new figure for each segment, and joined lines would never form one
        // closable outline.
        if (dc.inPath) {
            // An empty bracket has no point to draw from, so the figure starts at the DC's current
            // position, which may have been set before BeginPath.
            if (!dc.path.hasCurrent())
                dc.path.moveTo(dev(dc, dc.state.current));
            dc.path.lineTo(dev(dc, POINT{x, y}));
            dc.state.current = POINT{x, y};
            return TRUE;
        }
        p.moveTo(dev(dc, dc.state.current));
        p.lineTo(dev(dc, POINT{x, y}));
        dc.state.current = POINT{x, y};
        return emit(dc, std::move(p), Draw::Stroke);
    });
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt)
{
    return withDc(hdc, [&](Dc& dc) {
        if (!apt || cpt < 2)
            return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        Path p;
        p.moveTo(dev(dc, apt[0]));
        for (int i = 1; i < cpt; ++i)
            p.lineTo(dev(dc, apt[i]));
        return emit(dc, std::move(p), Draw::Stroke);
    });
}

BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt)
{
    return withDc(hdc, [&](Dc& dc) {
        // One start point plus three per curve gives 4, 7, 10 and so on. The test for fewer than 4
        // must stay: cpt is unsigned, so for 0 the subtraction wraps to 4294967295, which is
        // divisible by 3.
        if (!apt || cpt < 4 || (cpt - 1) % 3 != 0)
            return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        Path p;
        p.moveTo(dev(dc, apt[0]));
        for (DWORD i = 1; i + 2 < cpt; i += 3)
            p.bezierTo(dev(dc, apt[i]), dev(dc, apt[i + 1]), dev(dc, apt[i + 2]));
        return emit(dc, std::move(p), Draw::Stroke);
    });
}

BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return withDc(hdc, [&](Dc& dc) {
        double box[4];
        if (!deviceBox(dc, x1, y1, x2, y2, box))
            return TRUE;
        return emit(dc, arcPath(dc, box, POINT{x3, y3}, POINT{x4, y4}), Draw::Stroke);
    });
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt)
{
    // PolyPolygon takes an array of counts, so the single count is passed as an array of one; the
    // argument checks happen there too.
    INT count = cpt;
    return PolyPolygon(hdc, apt, &count, 1);
}

BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz)
{
    return withDc(hdc, [&](Dc& dc) {
        if (!apt || !asz || csz < 1)
            return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
        Path p;
        const POINT* at = apt;
        for (int f = 0; f < csz; ++f) {
            // A bad count in a later figure fails the whole call before emit, so the earlier
            // figures are not drawn either.
            if (asz[f] < 2)
                return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
            p.moveTo(dev(dc, at[0]));
            for (int i = 1; i < asz[f]; ++i)
                p.lineTo(dev(dc, at[i]));
            p.closeFigure();
            // The points of all figures lie end to end in apt: with counts 3 and 4, the second
            // figure starts at apt[3].
            at += asz[f];
        }
        return emit(dc, std::move(p), Draw::Both);
    });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    return withDc(hdc, [&](Dc& dc) {
        double b[4];
        if (!deviceBox(dc, left, top, right, bottom, b))
            return TRUE;
        Path p;
        p.moveTo(PointD{b[0], b[1]});
        p.lineTo(PointD{b[2], b[1]});
        p.lineTo(PointD{b[2], b[3]});
        p.lineTo(PointD{b[0], b[3]});
        p.closeFigure();
        return emit(dc, std::move(p), Draw::Both);
    });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    return withDc(hdc, [&](Dc& dc) {
        double b[4];
        if (!deviceBox(dc, left, top, right, bottom, b))
            return TRUE;
        // The corner size is the full width of the corner ellipse, not its radius. It is capped at
        // the box, so oversized corners meet instead of overlapping; fabs keeps it positive under
        // a mirrored mapping.
        double rw = std::min(std::fabs(width * dc.scaleX()), b[2] - b[0]);
        double rh = std::min(std::fabs(height * dc.scaleY()), b[3] - b[1]);
        Path p;
        double tr[4] = {b[2] - rw, b[1], b[2], b[1] + rh};
        double tl[4] = {b[0], b[1], b[0] + rw, b[1] + rh};
        double bl[4] = {b[0], b[3] - rh, b[0] + rw, b[3]};
        double br[4] = {b[2] - rw, b[3] - rh, b[2], b[3]};
        // Four quarter turns, counter-clockwise from angle 0: top right, top left, bottom left,
        // bottom right. Each arc ends on the side where the next begins.
        p.arc(tr, 0, std::numbers::pi / 2, true);
        p.arc(tl, std::numbers::pi / 2, std::numbers::pi / 2, false);
        p.arc(bl, std::numbers::pi, std::numbers::pi / 2, false);
        p.arc(br, 1.5 * std::numbers::pi, std::numbers::pi / 2, false);
        p.closeFigure();
        return emit(dc, std::move(p), Draw::Both);
    });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return withDc(hdc, [&](Dc& dc) {
        double b[4];
        if (!deviceBox(dc, left, top, right, bottom, b))
            return TRUE;
        Path p;
        p.arc(b, 0, 2 * std::numbers::pi, true);
        p.closeFigure();
        return emit(dc, std::move(p), Draw::Both);
    });
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2)
{
    return withDc(hdc, [&](Dc& dc) {
        double b[4];
        if (!deviceBox(dc, left, top, right, bottom, b))
            return TRUE;
        Path p = arcPath(dc, b, POINT{xr1, yr1}, POINT{xr2, yr2});
        // The arc ends on the second radial, so this line is one straight edge of the slice and
        // closeFigure adds the other, back to the arc's start.
        p.lineTo(PointD{(b[0] + b[2]) / 2, (b[1] + b[3]) / 2});
        p.closeFigure();
        return emit(dc, std::move(p), Draw::Both);
    });
}

BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return withDc(hdc, [&](Dc& dc) {
        double b[4];
        if (!deviceBox(dc, x1, y1, x2, y2, b))
            return TRUE;
        Path p = arcPath(dc, b, POINT{x3, y3}, POINT{x4, y4});
        p.closeFigure();
        return emit(dc, std::move(p), Draw::Both);
    });
}

int FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr)
{
    auto dc = lookupDc(hdc);
    auto brush = lookupAs<Brush>(hbr);
    if (!dc || !lprc || !brush)
        return ps::fail(0, ERROR_INVALID_PARAMETER);
    // patBlt is given no brush and works from the DC's state, so the caller's brush is swapped in
    // for the call and the selected one put back afterwards.
    auto saved = std::exchange(dc->state.brush, brush);
    PixelLocks hold{dc->state.bitmap.get()};
    bool ok = dc->surface->patBlt(*dc, dc->toDeviceRect(*lprc), 0xF0);
    dc->state.brush = saved;
    return ok ? 1 : 0;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    return withDc(hdc, [&](Dc& dc) {
        POINT a = dc.toDevice(POINT{x, y}), b = dc.toDevice(POINT{x + w, y + h});
        PixelLocks hold{dc.state.bitmap.get()};
        // Only bits 16 to 23 of rop reach the surface: PATCOPY, 0x00F00021, gives 0xF0, the value
        // FillRect passes. The corners are normalized because a negative size or a mirrored
        // mapping can swap them.
        return dc.surface->patBlt(dc, normalizedRect(RECT{a.x, a.y, b.x, b.y}), (rop >> 16) & 0xFF) ? TRUE : FALSE;
    });
}

// ---- Path bracket

BOOL BeginPath(HDC hdc)
{
    return withDc(hdc, [](Dc& dc) {
        dc.inPath = true;
        dc.pathDone = false;
        // Starting a bracket discards any path left from an earlier one, finished or not.
        dc.path = Path();
        return TRUE;
    });
}

BOOL EndPath(HDC hdc)
{
    return withDc(hdc, [](Dc& dc) {
        if (!dc.inPath)
            return ps::fail(FALSE, kErrorCanNotComplete);
        dc.inPath = false;
        dc.pathDone = true;
        return TRUE;
    });
}

BOOL CloseFigure(HDC hdc)
{
    return withDc(hdc, [](Dc& dc) {
        if (!dc.inPath)
            return ps::fail(FALSE, kErrorCanNotComplete);
        dc.path.closeFigure();
        return TRUE;
    });
}

static BOOL consumePath(HDC hdc, Draw how, bool closeAll)
{
    return withDc(hdc, [&](Dc& dc) {
        // Needs a bracket closed by EndPath. As pathDone and inPath are never set together here,
        // the emit below draws and does not append to the path again.
        if (!dc.pathDone)
            return ps::fail(FALSE, kErrorCanNotComplete);
        Path p = std::move(dc.path);
        // The path is used up before drawing starts, so a second fill or stroke fails until a new
        // bracket is completed, even if the drawing itself failed.
        dc.path = Path();
        dc.pathDone = false;
        if (closeAll)
            for (Figure& f : p.figures())
                f.closed = true;  // fills close every open figure
        return emit(dc, std::move(p), how);
    });
}

BOOL FillPath(HDC hdc) { return consumePath(hdc, Draw::Fill, true); }
BOOL StrokePath(HDC hdc) { return consumePath(hdc, Draw::Stroke, false); }
BOOL StrokeAndFillPath(HDC hdc) { return consumePath(hdc, Draw::Both, true); }

}  // extern "C"
