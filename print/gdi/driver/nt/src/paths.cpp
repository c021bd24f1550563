// The path entry points: strokes walked segment by segment, fills gathered into one outline for the
// polygon filler, and the page pattern counters.
#include "paths.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "brushes.h"
#include "clip_rects.h"
#include "ddi/engine.h"
#include "display_list.h"
#include "draw_frame.h"
#include "drv_log.h"
#include "entry_points.h"
#include "lines.h"
#include "memory/global_memory.h"
#include "pdev.h"
#include "region_fill.h"
#include "transforms.h"

namespace driver {
namespace {

// The colour counters of the page pattern.
enum : int { kCyan = 0, kMagenta = 1, kYellow = 2, kBlack = 3 };

// True for a figure that one record both begins and closes with four identical points, which has
// no extent. Strokes and fills skip its points, and GX_CountPath leaves them out of the outline
// size.
bool degenerate(const PATHDATA& pd)
{
    if ((pd.flags & (PD_BEGINSUBPATH | PD_CLOSEFIGURE)) != (PD_BEGINSUBPATH | PD_CLOSEFIGURE) || pd.count != 4)
        return false;
    for (ULONG i = 1; i < 4; ++i)
        if (pd.pptfx[i].x != pd.pptfx[0].x || pd.pptfx[i].y != pd.pptfx[0].y)
            return false;
    return true;
}

bool closes(const PATHDATA& pd) { return (pd.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) == (PD_ENDSUBPATH | PD_CLOSEFIGURE); }

// Enumerates the path's records.
template <class F>
void forEachRecord(PATHOBJ* path, F&& f)
{
    PATHOBJ_vEnumStart(path);
    PATHDATA pd{};
    BOOL more;
    do {
        // PATHOBJ_bEnum returns FALSE along with the last record, so the record is handled before
        // more is tested; a plain while loop would lose the end of the path. Entirely empty
        // records are passed over, and a callback returning false ends the walk early.
        more = PATHOBJ_bEnum(path, &pd);
        if (pd.count || pd.flags)
            if (!f(pd))
                return;
    } while (more);
}

RECTL pageRect(const PDEV& pdev) { return {0, 0, pdev.lSurfWidth, pdev.lSurfHeight}; }

// Coordinates outside the 16-bit range wrap here, whereas fillPoint limits them.
RECTL shortRect(const RECTL& r)
{
    return {static_cast<SHORT>(r.left), static_cast<SHORT>(r.top), static_cast<SHORT>(r.right),
            static_cast<SHORT>(r.bottom)};
}

// Stroke points: 28.4 floored to pixels, kept as 16-bit values, then turned with the page.
PolygonVertexPoint strokePoint(const PDEV& pdev, POINTFIX p)
{
    SHORT x = static_cast<SHORT>(p.x >> 4), y = static_cast<SHORT>(p.y >> 4);
    GX_TransformPoint(pdev, x, y);
    return {x, y};
}

// Fill points: 28.4 floored, limited to the 16-bit range through float, then turned with the page.
PolygonVertexPoint fillPoint(const PDEV& pdev, POINTFIX p)
{
    // The limit is applied before the turn, because GX_TransformPoint works on 16-bit values. A
    // pixel position of 40,000 therefore becomes the largest SHORT and does not wrap to a negative
    // one.
    SHORT x = GX_ClampToShort(static_cast<float>(p.x >> 4)), y = GX_ClampToShort(static_cast<float>(p.y >> 4));
    GX_TransformPoint(pdev, x, y);
    return {x, y};
}

struct PathCounts {
    DWORD points = 0;       // outline points: degenerate figures none, closed subpaths 2 more
    DWORD allPoints = 0;    // every record's points
    DWORD closed = 0;
    DWORD resets = 0;
};

// A first pass over the path that sizes the outline for GX_FillPath. Two triangles of three
// points, each closed, give 6 + 4 = 10: every closed subpath may add one point back to its start
// and one more on the return along the joins.
PathCounts GX_CountPath(PATHOBJ* path)
{
    PathCounts c;
    forEachRecord(path, [&](const PATHDATA& pd) {
        c.allPoints += pd.count;
        if (!degenerate(pd))
            c.points += pd.count;
        if (closes(pd)) {
            c.points += 2;
            ++c.closed;
        }
        if (pd.flags & PD_RESETSTYLE)
            ++c.resets;
        return true;
    });
    return c;
}

// The outline being gathered: the device instance's built-in buffer, or a heap one growing by 2,000.
class PolygonOutline {
public:
    PolygonOutline(PDEV& pdev, bool builtIn, DWORD capacity) : pdev_(pdev), builtIn_(builtIn)
    {
        if (builtIn)
            capacity_ = capacity;
    }
    bool add(PolygonVertexPoint p)
    {
        if (builtIn_) {
            // The capacity comes from the counting pass, so this check guards the fixed buffer
            // should the second pass yield more points than were counted.
            if (count_ >= capacity_)
                return false;
            pdev_.polygonPoints[count_++] = p;
            return true;
        }
        try {
            // Growing may move the points, so data() must be fetched after the last add. A failed
            // allocation is turned into false here, which keeps the exception out of the calling
            // code.
            if (heap_.size() == heap_.capacity())
                heap_.reserve(heap_.size() + kBuiltInPolygonPoints);
            heap_.push_back(p);
        } catch (const std::bad_alloc&) {
            return false;
        }
        ++count_;
        return true;
    }
    PolygonVertexPoint* data() { return builtIn_ ? pdev_.polygonPoints : heap_.data(); }
    DWORD count() const { return count_; }
    void dropLast() { --count_, builtIn_ ? void() : heap_.pop_back(); }

private:
    PDEV& pdev_;
    bool builtIn_;
    DWORD capacity_ = 0;
    DWORD count_ = 0;
    std::vector<PolygonVertexPoint> heap_;
};

// Needs at least 25 points, since it reads index 24. Points 0 and 16, and 8 and 24, are taken as
// opposite ends of a width and a height. Both differences are signed, so point 0 must lie to the
// right of point 16 and point 8 below point 24 for a match.
void countCircle(PDEV& pdev, const PolygonVertexPoint* pts, ULONG solid)
{
    const int dx = pts[0].x - pts[16].x, dy = pts[8].y - pts[24].y;
    const bool small = dx >= 175 && dx <= 178 && dy >= 175 && dy <= 178;
    const bool large = dx >= 183 && dx <= 185 && dy >= 183 && dy <= 185;
    // Both measures must fall in the same size class: 176 by 177 counts as small, but 176 by 184
    // fits neither class and is ignored.
    if (!small && !large)
        return;
    PagePattern& pp = pdev.Pattern;
    switch (solid) {
    case 0x00FFFF: case 0xB2B2B2: ++pp.wColorCircles[kCyan]; break;
    case 0xFF00FF: case 0x686868: ++pp.wColorCircles[kMagenta]; break;
    case 0xFFFF00: case 0xE2E2E2: ++pp.wColorCircles[kYellow]; break;
    case 0: ++pp.wColorCircles[kBlack]; break;
    default: break;
    }
    // A matching circle in an unlisted colour still raises the total, though no colour counter.
    ++pp.wCircles;
    pp.dwFound = pagePatternFlag(pdev);
}

}  // namespace

void countLineHit(PDEV& pdev, LONG x, LONG y)
{
    // The limits are inclusive on all sides and in device pixels, after the page turn. dwFound is
    // worked out again at once, as it depends on these counters.
    if (x >= 2550 && x <= 2600 && y >= 780 && y <= 930) {
        ++pdev.Pattern.wLineHits;
        pdev.Pattern.dwFound = pagePatternFlag(pdev);
    }
}

// Every comparison is for equality, so the flag can go back to 0: the pattern is 20 circles, five
// of each colour, and 8 line hits, and a 21st circle clears it.
DWORD pagePatternFlag(const PDEV& pdev)
{
    const PagePattern& p = pdev.Pattern;
    return p.wCircles == 20 && p.wLineHits == 8 && p.wColorCircles[kCyan] == 5 && p.wColorCircles[kMagenta] == 5 &&
           p.wColorCircles[kYellow] == 5 && p.wColorCircles[kBlack] == 5;
}

// Expects lineState.clip to be set and turned already, as GX_SetStrokeClip does before the call.
// The mask holds one byte per pixel, 1 where drawing is allowed; GPTR memory starts as zeros, so
// whatever no clip rectangle covers stays masked out. GX_StrokePath frees it.
BOOL GX_BuildClipMask(PDEV& pdev, CLIPOBJ* clip)
{
    LineState& ls = pdev.lineState;
    const RECTL c = ls.clip;
    const LONG w = c.right - c.left, h = c.bottom - c.top + 1;
    if (w <= 0 || h <= 0)
        return FALSE;
    ls.pMask = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<size_t>(w) * h));
    if (!ls.pMask)
        return FALSE;
    ls.bMaskOn = 1;
    forEachClipRect(clip, [&](RECTL r) {
        GX_TransformRect(pdev, &r);
        // Only what lies inside the stroke clip has bytes in the mask.
        r.left = std::max(r.left, c.left), r.top = std::max(r.top, c.top);
        r.right = std::min(r.right, c.right), r.bottom = std::min(r.bottom, c.bottom);
        // Rows are w bytes long and positions are relative to the clip corner: with the corner at
        // (10, 20) and w = 100, pixel (12, 21) is byte 1 * 100 + 2 = 102.
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                ls.pMask[static_cast<size_t>(y - c.top) * w + (x - c.left)] = 1;
        return true;
    });
    return TRUE;
}

// A missing or trivial clip opens the whole surface, and a rectangle needs its bounds alone. A
// complex clip takes the bounds first and then a mask of the same extent, so its failure to
// allocate fails the stroke.
BOOL GX_SetStrokeClip(PDEV& pdev, CLIPOBJ* clip)
{
    LineState& ls = pdev.lineState;
    const BYTE complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
    if (complexity == DC_TRIVIAL) {
        ls.clip = pageRect(pdev);
        return TRUE;
    }
    if (complexity != DC_RECT && complexity != DC_COMPLEX)
        return FALSE;
    ls.clip = shortRect(clip->rclBounds);
    GX_TransformRect(pdev, &ls.clip);
    return complexity == DC_RECT ? TRUE : GX_BuildClipMask(pdev, clip);
}

BOOL GX_StrokePath(PDEV& pdev, BRUSHOBJ* brush, CLIPOBJ* clip, PATHOBJ* path, LINEATTRS* attrs, MIX mix)
{
    ++pdev.dwStrokePathCount;
    // The steps stop at the first failure and nothing is drawn then, but the clean-up below still
    // runs.
    BOOL result = GX_GetBrush(pdev, brush, mix, 0, 0) && GX_SetStrokeClip(pdev, clip) && GX_SetLineAttrs(pdev, attrs);
    if (result) {
        PolygonVertexPoint current{}, start{};
        forEachRecord(path, [&](const PATHDATA& pd) {
            // A record that begins a subpath uses its first point as the pen position. One that
            // continues a subpath starts at index 0, and its first segment runs from the last
            // point of the previous record, which is why current lives outside the callback.
            ULONG i = 0;
            if (pd.flags & PD_BEGINSUBPATH) {
                if (degenerate(pd))
                    return true;
                start = current = strokePoint(pdev, pd.pptfx[0]);
                i = 1;
            }
            for (; i < pd.count; ++i) {
                const PolygonVertexPoint p = strokePoint(pdev, pd.pptfx[i]);
                GX_DrawSegment(pdev, {current.x, current.y, p.x, p.y});
                current = p;
            }
            // No closing segment is drawn when the figure already ends on its start point, which
            // would otherwise add a segment of zero length.
            if (closes(pd) && (current.x != start.x || current.y != start.y))
                GX_DrawSegment(pdev, {current.x, current.y, start.x, start.y});
            return true;
        });
    }
    // Reached on success and failure alike. The mask and its flag must be cleared together, or the
    // next stroke with a simple clip would be tested against freed memory.
    LineState& ls = pdev.lineState;
    GlobalFree(ls.pMask);
    ls.pMask = nullptr;
    ls.bMaskOn = 0;
    GX_ClearLineStyle(pdev);
    GX_FlushPixels(&pdev);
    return result;
}

BOOL GX_FillPath(PDEV& pdev, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrg, MIX mix, FLONG options)
{
    ++pdev.dwFillPathCount;
    RECTL bounds = pageRect(pdev);
    const BYTE complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
    if (complexity == DC_RECT) {
        bounds = shortRect(clip->rclBounds);
        GX_TransformRect(pdev, &bounds);
        // Cut to the surface after the turn, since lSurfWidth and lSurfHeight are compared with
        // turned coordinates.
        bounds.left = std::max<LONG>(bounds.left, 0);
        bounds.top = std::max<LONG>(bounds.top, 0);
        bounds.right = std::min<LONG>(bounds.right, pdev.lSurfWidth);
        bounds.bottom = std::min<LONG>(bounds.bottom, pdev.lSurfHeight);
    } else if (complexity != DC_TRIVIAL) {
        return FALSE;   // the engine breaks complex clips into simpler fills
    }
    SHORT ox = brushOrg ? static_cast<SHORT>(brushOrg->x) : 0, oy = brushOrg ? static_cast<SHORT>(brushOrg->y) : 0;
    GX_TransformPoint(pdev, ox, oy);
    if (!GX_GetBrush(pdev, brush, mix, ox, oy))
        return FALSE;
    const PathCounts counts = GX_CountPath(path);
    // The built-in buffer is used when the counted points fit and no record carries PD_RESETSTYLE;
    // otherwise the outline grows on the heap.
    PolygonOutline outline(pdev, counts.resets == 0 && counts.points <= kBuiltInPolygonPoints, counts.points);
    std::vector<PolygonVertexPoint> starts;
    starts.reserve(counts.closed);
    bool ok = true;
    PolygonVertexPoint current{}, start{}, lastStart{};
    bool first = true;
    forEachRecord(path, [&](const PATHDATA& pd) {
        ULONG i = 0;
        if (pd.flags & PD_BEGINSUBPATH) {
            if (degenerate(pd)) {
                i = pd.count;
            } else {
                start = current = fillPoint(pdev, pd.pptfx[0]);
                lastStart = start;
                if (!outline.add(start))
                    return ok = false;
                first = false;
                i = 1;
            }
        }
        for (; i < pd.count; ++i) {
            current = fillPoint(pdev, pd.pptfx[i]);
            if (!outline.add(current))
                return ok = false;
        }
        if (closes(pd)) {
            if ((current.x != start.x || current.y != start.y) && !outline.add(start))
                return ok = false;
            // Starts are kept only with more than one closed subpath, as a single figure has no
            // joins to walk back along.
            if (counts.closed > 1 && starts.size() < counts.closed)
                starts.push_back(start);
        }
        return true;
    });
    // Back along the joins through every subpath start: the joining lines cancel under both rules.
    while (ok && !starts.empty()) {
        ok = outline.add(starts.back());
        starts.pop_back();
    }
    if (!ok)
        return FALSE;
    GX_FlushPending(pdev);
    DWORD n = outline.count();
    PolygonVertexPoint* pts = outline.data();
    // A last point equal to the first is left out of the count, though it stays in the buffer.
    // After a walk back this is usually the start of the first subpath.
    if (n > 1 && pts[n - 1].x == pts[0].x && pts[n - 1].y == pts[0].y)
        --n;
    // A path that leaves no points, such as one of degenerate figures alone, is not sent to the
    // filler and still succeeds.
    if (n > 0) {
        const PolygonFillRequest rq{&pdev, n, pts, &bounds, options | (pdev.bAxesSwapped ? EdgeRounding : 0u),
                                    GX_PutSpanRow};
        if (!IPolygonFill(rq))
            return FALSE;
    }
    // The pattern counters are touched only after a successful fill, and the line test uses the
    // start of the last non-degenerate subpath.
    if (!first)
        countLineHit(pdev, lastStart.x, lastStart.y);
    if (counts.allPoints == 33 && n >= 25)
        countCircle(pdev, pts, brush ? brush->iSolidColor : 0);
    return TRUE;
}

BOOL StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pbo, POINTL*, LINEATTRS* la, MIX mix)
{
    BOOL result;
    // Without a device instance the call ends here with the result set by enterDrawing. Past this
    // point the draw call is counted even if the stroke fails.
    PDEV* pdev = enterDrawing("DrvStrokePath", pso, result);
    if (!pdev)
        return result;
    result = GX_StrokePath(*pdev, pbo, pco, ppo, la, mix);
    ++pdev->dwDrawCalls;
    logLeave("DrvStrokePath");
    return result;
}

BOOL FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix, FLONG options)
{
    BOOL result;
    PDEV* pdev = enterDrawing("DrvFillPath", pso, result);
    if (!pdev)
        return result;
    result = GX_FillPath(*pdev, ppo, pco, pbo, org, mix, options);
    ++pdev->dwDrawCalls;
    logLeave("DrvFillPath");
    return result;
}

BOOL StrokeAndFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG)
{
    BOOL result;
    // Entering and leaving is all that happens here: the result is ignored and dwDrawCalls is left
    // alone.
    if (enterDrawing("DrvStrokeAndFillPath", pso, result))
        logLeave("DrvStrokeAndFillPath");
    return FALSE;   // the engine strokes and fills the path itself
}

}  // namespace driver
