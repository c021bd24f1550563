// Segments of stroked paths: Bresenham lines, dashes, thick parallelograms and their round caps.
#include "lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "brushes.h"
#include "display_list.h"
#include "memory/global_memory.h"
#include "paths.h"
#include "pdev.h"
#include "span_row.h"

namespace driver {
namespace {

// The disk table: rows of the first radii as the printer's pens have always drawn them, the others
// from the circle itself (non-decreasing, ending with r).
struct DiskTable {
    // Indexed by radius, then by row from the top of the disk; row k of radius r lies r - k lines
    // above the centre, and entries past k = r stay 0.
    std::array<std::array<uint8_t, 51>, 51> rows{};
    DiskTable()
    {
        for (int r = 0; r <= 50; ++r) {
            // The circle formula would give 0 for the top row, a single pixel, so that row gets a
            // wider cap: for r = 10, sqrt(9.75) floors to 3. The test keeps the root's operand
            // from going negative at r = 0.
            rows[r][0] = static_cast<uint8_t>(std::floor(std::sqrt(r - 0.25 < 0 ? 0 : r - 0.25)));
            for (int k = 1; k <= r; ++k)
                rows[r][k] = static_cast<uint8_t>(std::lround(std::sqrt(double(r * r - (r - k) * (r - k)))));
        }
        // These lists overwrite the computed rows of radii 0 to 8, and `twelve` those of radius
        // 12, so both copies must come after the loop above.
        const std::vector<std::vector<uint8_t>> listed = {
            {0}, {0, 1}, {1, 2, 2}, {1, 2, 3, 3}, {1, 2, 3, 4, 4}, {2, 3, 4, 5, 5, 5}, {2, 3, 4, 5, 6, 6, 6},
            {2, 4, 5, 6, 6, 7, 7, 7}, {2, 4, 5, 6, 7, 7, 8, 8, 8}};
        for (size_t r = 0; r < listed.size(); ++r)
            std::copy(listed[r].begin(), listed[r].end(), rows[r].begin());
        const uint8_t twelve[] = {3, 5, 7, 8, 9, 10, 10, 11, 11, 12, 12, 12, 12};
        std::copy(std::begin(twelve), std::end(twelve), rows[12].begin());
    }
};

const DiskTable& disks()
{
    // Built on the first call and kept until the program ends, which is why diskRow may hand out
    // bare pointers into it.
    static const DiskTable table;
    return table;
}

// Rounds up with a small tolerance, so that floating-point noise just above a whole number adds no
// pixel: 2.1 gives 3, but 2.000005 gives 2. For negative values plain truncation already rounds
// up, -1.5 to -1.
LONG up(double v) { return v > 0 ? static_cast<LONG>(v + 0.99999) : static_cast<LONG>(v); }

void putSpan(PDEV& pdev, LONG y, LONG left, LONG right, const RECTL& clip)
{
    // The first entry carries the line number and the second the span, its right edge exclusive.
    // Both are narrowed to 16 bits.
    SpanRow row[2] = {{0, static_cast<SHORT>(y)}, {static_cast<SHORT>(left), static_cast<SHORT>(right)}};
    SpanRequest rq{&pdev, 0, 2, row, &clip};
    GX_PutSpanRow(&rq);
}

void putPixel(PDEV& pdev, LONG x, LONG y)
{
    // Does no clipping itself; both callers test the clip first.
    BYTE mix[4];
    currentMixRecord(pdev, mix);
    GX_PutPixel(&pdev, x, y, currentColour(pdev), mix);
}

// Bresenham's walk from the first end towards the second, the second end's major coordinate excluded.
template <class Plot>
void bresenham(const Segment& s, Plot plot)
{
    const LONG dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const LONG ax = std::abs(dx), ay = std::abs(dy);
    const LONG sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool yMajor = ay >= ax;
    const LONG major = yMajor ? ay : ax, minor = yMajor ? ax : ay;
    // The error term starts at -major and the minor step is taken before the plot. From (0,0) to
    // (4,2) it runs -4, 0, -4, 0 and plots (0,0), (1,1), (2,1), (3,2). A segment of zero length
    // plots nothing.
    LONG term = -major;
    LONG x = s.x1, y = s.y1;
    for (LONG i = 0; i < major; ++i) {
        if (term >= 0) {
            (yMajor ? x : y) += yMajor ? sx : sy;
            term += 2 * (minor - major);
        } else {
            term += 2 * minor;
        }
        plot(x, y);
        (yMajor ? y : x) += yMajor ? sy : sx;
    }
}

// One x per row of an edge, rounded up, for rows up(top y) .. up(bottom y) of the edge.
void walkEdge(double xa, double ya, double xb, double yb, LONG firstRow, std::vector<LONG>& xs, bool left)
{
    if (ya > yb)
        std::swap(xa, xb), std::swap(ya, yb);
    const LONG r0 = up(ya), r1 = up(yb);
    auto store = [&](LONG row, LONG x) {
        // Rows outside the array are dropped, so an edge may reach past the rows the caller
        // allotted.
        const LONG i = row - firstRow;
        if (i >= 0 && i < static_cast<LONG>(xs.size()))
            xs[i] = x;
    };
    // A level edge has no slope to divide by; its single row takes the outermost end for its side.
    if (ya == yb) {
        store(r0, up(left ? std::min(xa, xb) : std::max(xa, xb)));
        return;
    }
    const double slope = (xb - xa) / (yb - ya);
    // The last row can lie below the edge's end, so its x is extrapolated: from (0,0.5) to
    // (4,2.5), row 3 gets 5. The next edge of the chain starts on that same row and overwrites it.
    for (LONG row = r0; row <= r1; ++row)
        store(row, up((row - ya) * slope + xa));
}

}  // namespace

const uint8_t* diskRow(int r) { return disks().rows[std::clamp(r, 0, 50)].data(); }

void GX_ClearLineStyle(PDEV& pdev)
{
    // The pointer and the flag are reset together, so that GX_StyleTest and GX_DrawSegment don't
    // read the freed array.
    LineState& ls = pdev.lineState;
    GlobalFree(ls.pStyle);
    ls.pStyle = nullptr;
    ls.bStyleOn = 0;
}

BOOL GX_SetLineAttrs(PDEV& pdev, const LINEATTRS* attrs)
{
    LineState& ls = pdev.lineState;
    // Dashing is off until a usable pattern has been stored, so null attributes, a geometric line
    // or a failed allocation leave the line undashed.
    ls.bStyleOn = 0;
    if (!attrs)
        return FALSE;
    BOOL ok = TRUE;
    if (attrs->fl & LA_GEOMETRIC) {
        if (static_cast<int>(attrs->elWidth.e) > 1)
            ok = FALSE;     // the engine widens the line into a fill itself
    } else if (attrs->cstyle && attrs->pstyle && !(attrs->fl & LA_ALTERNATE)) {
        // An odd count is rounded up to an even one by repeating the last entry, {a, b, c}
        // becoming {a, b, c, c}. Dashes and gaps alternate by index parity, which only survives
        // the wrap-around if the count is even.
        const WORD entries = static_cast<WORD>((attrs->cstyle + 1) & ~1u);
        GlobalFree(ls.pStyle);
        ls.pStyle = static_cast<WORD*>(GlobalAlloc(GPTR, entries * sizeof(WORD)));
        if (ls.pStyle) {
            // Scales style units to pixels: at 600 dpi a unit is 25 pixels, so an entry of 3
            // becomes 75. A resolution of 0 counts as 600.
            const DWORD unit = (pdev.dwResX ? pdev.dwResX : 600) / 24;
            DWORD total = 0;
            for (ULONG i = 0; i < entries; ++i) {
                const ULONG from = i < attrs->cstyle ? i : attrs->cstyle - 1;
                ls.pStyle[i] = static_cast<WORD>(unit * (attrs->pstyle[from].l & 0xFFFF));
                total += ls.pStyle[i];
            }
            ls.wStyleEntries = entries;
            ls.wStyleTotal = static_cast<WORD>(total);
            // Dashes that add up to nothing draw the line solid.
            ls.bStyleOn = total ? 1 : 0;
        }
    }
    // Stored even when FALSE is returned. Dash drawing reads the scaled lengths in pStyle, not the
    // caller's array this copy still points to.
    ls.attrs = *attrs;
    return ok;
}

int GX_PlotClippedPixel(PDEV& pdev, LONG x, LONG y, const RECTL& clip)
{
    // The clip may reach beyond the surface, so both are tested. The result is 1 whether or not
    // the pixel was drawn.
    if (x >= 0 && y >= 0 && x < pdev.lSurfWidth && y < pdev.lSurfHeight && x >= clip.left && x < clip.right &&
        y >= clip.top && y < clip.bottom)
        putPixel(pdev, x, y);
    return 1;
}

void GX_LineBresenham(PDEV& pdev, const Segment& s, const RECTL& clip)
{
    bresenham(s, [&](LONG x, LONG y) { GX_PlotClippedPixel(pdev, x, y, clip); });
}

int GX_ThinLine(PDEV& pdev, const Segment& s, const RECTL& clip)
{
    // Like the Bresenham walk, both straight loops leave out the end point, so the joint of two
    // connected segments is plotted once.
    if (s.y1 == s.y2) {
        for (LONG x = s.x1; x != s.x2; x += s.x2 > s.x1 ? 1 : -1)
            GX_PlotClippedPixel(pdev, x, s.y1, clip);
    } else if (s.x1 == s.x2) {
        for (LONG y = s.y1; y != s.y2; y += s.y2 > s.y1 ? 1 : -1)
            GX_PlotClippedPixel(pdev, s.x1, y, clip);
    } else {
        GX_LineBresenham(pdev, s, clip);
    }
    return 1;
}

int GX_StyleTest(const PDEV& pdev, LONG x, LONG y, int mode)
{
    const LineState& ls = pdev.lineState;
    // Only mode 2 applies the dashes. The test of the total also keeps the modulo below from
    // dividing by zero.
    if (!ls.bStyleOn || mode != 2 || !ls.wStyleEntries || !ls.wStyleTotal)
        return 1;
    // Distance is counted along the longer axis from the segment's start. With lengths {75, 25},
    // distance 180 becomes 80, passes the dash and leaves 5 in the gap, so 0 is returned. The
    // comparison is strict, so distance 75 still belongs to the dash.
    LONG d = std::max(std::abs(x - ls.segStartX), std::abs(y - ls.segStartY)) % ls.wStyleTotal;
    bool drawn = true;
    for (int i = 0; i < ls.wStyleEntries && ls.pStyle[i] < d; ++i) {
        d -= ls.pStyle[i];
        drawn = !drawn;
    }
    return drawn ? 1 : 0;
}

int GX_PlotMaskedPixel(PDEV& pdev, LONG x, LONG y, DWORD, int mode)
{
    const LineState& ls = pdev.lineState;
    const RECTL& c = ls.clip;
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom)
        return 0;
    // The mask is stored row by row from the clip's corner: with a clip from x 100 to 200 and top
    // 10, pixel (105, 12) is byte 205. The clip test above keeps this index in range.
    if (ls.bMaskOn && ls.pMask && !ls.pMask[static_cast<size_t>(y - c.top) * (c.right - c.left) + (x - c.left)])
        return 0;
    if (!GX_StyleTest(pdev, x, y, mode))
        return 0;
    putPixel(pdev, x, y);
    return 1;
}

void GX_MaskedBresenham(PDEV& pdev, const Segment& s)
{
    const DWORD colour = currentColour(pdev);
    bresenham(s, [&](LONG x, LONG y) { GX_PlotMaskedPixel(pdev, x, y, colour, 2); });
}

void GX_FillDisk(PDEV& pdev, int r, LONG cx, LONG cy, const RECTL& clip)
{
    // The loops run to r while diskRow clamps to 50, so r must lie in 0..50.
    const uint8_t* hw = diskRow(r);
    for (int k = 0; k <= r; ++k)
        putSpan(pdev, cy - r + k, cx - hw[k], cx + hw[k] + 1, clip);
    // Mirrors the upper rows without repeating the middle one, so each line is filled once: radius
    // 2 gives widths 3, 5, 5, 5, 3.
    for (int k = 1; k <= r; ++k)
        putSpan(pdev, cy + k, cx - hw[r - k], cx + hw[r - k] + 1, clip);
    ++pdev.dwCircleFills;
}

int GX_ThickSegment(PDEV& pdev, const Segment& seg, const RECTL& clip, int w)
{
    if (w == 1)
        return GX_ThinLine(pdev, seg, clip);
    const int r = w / 2;
    // Widths of 100 and more get no caps. The caps come before the length test, so a segment of
    // zero length still leaves a round dot.
    if (r < 50) {
        GX_FillDisk(pdev, r, seg.x1, seg.y1, clip);
        GX_FillDisk(pdev, r, seg.x2, seg.y2, clip);
    }
    Segment s = seg;
    if (s.y1 > s.y2)
        s = {seg.x2, seg.y2, seg.x1, seg.y1};
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double L = std::sqrt(dx * dx + dy * dy);
    if (L == 0)
        return 1;
    const double half = w * 0.5;
    // (g, f) is half the width, at right angles to the line. For width 10 from (0,0) to (30,40), L
    // is 50 and (g, f) is (4, -3), giving corners (4,-3), (-4,3), (34,37) and (26,43).
    const double g = half * dy / L, f = -dx * half / L;
    if (dx == 0) {
        for (LONG y = s.y1; y <= s.y2; ++y)
            putSpan(pdev, y, up(s.x1 - g), up(s.x1 + g), clip);
        return 1;
    }
    // The ends were not swapped here, so dx may have either sign; the + 1 takes in the last pixel.
    if (dy == 0) {
        const LONG left = dx > 0 ? s.x1 : s.x2, right = (dx > 0 ? s.x2 : s.x1) + 1;
        for (LONG y = up(s.y1 - half); y < up(s.y1 + half); ++y)
            putSpan(pdev, y, left, right, clip);
        return 1;
    }
    struct P {
        double x, y;
    };
    const P p1p{s.x1 + g, s.y1 + f}, p1m{s.x1 - g, s.y1 - f}, p2p{s.x2 + g, s.y2 + f}, p2m{s.x2 - g, s.y2 - f};
    // The top and bottom corners split the outline into a left and a right chain.
    const P top = dx > 0 ? p1p : p1m, bottom = dx > 0 ? p2m : p2p;
    const P leftMid = dx > 0 ? p1m : p2m, rightMid = dx > 0 ? p2p : p1p;
    const LONG first = up(top.y), last = up(bottom.y);
    if (last <= first)
        return 1;
    std::vector<LONG> lx, rx;
    try {
        lx.assign(static_cast<size_t>(last - first + 1), 0);
        rx.assign(static_cast<size_t>(last - first + 1), 0);
    } catch (const std::bad_alloc&) {
        // Without memory the body is left out, but the caps are already drawn and the result is
        // still 1.
        return 1;
    }
    // Each chain must be walked from top to bottom, since the lower edge has to overwrite the row
    // it shares with the upper one.
    walkEdge(top.x, top.y, leftMid.x, leftMid.y, first, lx, true);
    walkEdge(leftMid.x, leftMid.y, bottom.x, bottom.y, first, lx, true);
    walkEdge(top.x, top.y, rightMid.x, rightMid.y, first, rx, false);
    walkEdge(rightMid.x, rightMid.y, bottom.x, bottom.y, first, rx, false);
    for (LONG y = first; y < last; ++y)
        putSpan(pdev, y, lx[y - first], rx[y - first], clip);
    return 1;
}

int PolyLine_Solid(PDEV& pdev, const Segment& s, const RECTL& clip, int width)
{
    if (width >= 1)
        return GX_ThickSegment(pdev, s, clip, width);
    const int hair = pdev.wHairlineWidth;
    if (hair == 1)
        return GX_ThickSegment(pdev, s, clip, hair);
    // A wide hairline may run along the clip's edge, so the clip grows by half its width, within
    // the surface: 5 pixels add 2 on each side.
    RECTL c = clip;
    c.left = std::max<LONG>(c.left - hair / 2, 0);
    c.top = std::max<LONG>(c.top - hair / 2, 0);
    c.right = std::min<LONG>(c.right + hair / 2, pdev.lSurfWidth);
    c.bottom = std::min<LONG>(c.bottom + hair / 2, pdev.lSurfHeight);
    if (c.left >= pdev.lSurfWidth || c.top >= pdev.lSurfHeight || c.right < 1 || c.bottom < 1)
        return 1;
    return GX_ThickSegment(pdev, s, c, hair);
}

void PolyLine_Styled(PDEV& pdev, const Segment& s, const RECTL& clip, const WORD* dashes, int count)
{
    const LONG dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    // Steps along the longer axis; a segment less than 2 wide or high counts as straight, which
    // keeps pointAt from dividing by a zero difference.
    const bool alongY = std::abs(dx) < 2 ? true : std::abs(dy) < 2 ? false : std::abs(dy) >= std::abs(dx);
    const LONG from = alongY ? s.y1 : s.x1, to = alongY ? s.y2 : s.x2;
    const LONG step = to >= from ? 1 : -1;
    auto pointAt = [&](LONG t, LONG& x, LONG& y) {
        if (alongY) {
            y = t;
            x = std::abs(dx) < 2 ? s.x1 : static_cast<LONG>((t - s.y1) / (double(dy) / dx) + s.x1);
        } else {
            x = t;
            y = std::abs(dy) < 2 ? s.y1 : static_cast<LONG>((t - s.x1) / (double(dx) / dy) + s.y1);
        }
    };
    LONG pos = from;
    // Even entries are drawn and odd ones skipped: {75, 25} over 0 to 180 draws from 0 and from
    // 100, 75 pixels each. The lengths need a positive sum or pos would never arrive;
    // GX_SetLineAttrs turns dashing on only with one.
    for (int t = 0; count > 0; ++t) {
        if ((to - pos) * step <= 0)
            break;
        const LONG length = dashes[t % count];
        const LONG end = pos + step * length;
        if (t % 2 == 0 && length > 0) {
            const LONG stop = (end - to) * step > 0 ? to : end;
            if ((stop - pos) * step > 0) {
                LONG x1, y1, x2, y2;
                pointAt(pos, x1, y1);
                pointAt(stop, x2, y2);
                PolyLine_Solid(pdev, {static_cast<SHORT>(x1), static_cast<SHORT>(y1), static_cast<SHORT>(x2),
                                      static_cast<SHORT>(y2)},
                               clip, 1);
            }
        }
        pos = end;
    }
}

int GX_DrawSegment(PDEV& pdev, const Segment& s)
{
    LineState& ls = pdev.lineState;
    // The order decides which style wins: geometric width first, then the mask, then dashes.
    // Masked lines still get their dashes, pixel by pixel through GX_StyleTest.
    if (ls.attrs.fl & LA_GEOMETRIC) {
        PolyLine_Solid(pdev, s, ls.clip, static_cast<int>(ls.attrs.elWidth.e));
    } else if (ls.bMaskOn) {
        pdev.wHairlineWidth = 1;
        // Must be set before any pixel is plotted, as GX_StyleTest measures from here; the pattern
        // therefore restarts with each segment.
        ls.segStartX = s.x1;
        ls.segStartY = s.y1;
        const DWORD colour = currentColour(pdev);
        if (s.y1 == s.y2) {
            for (LONG x = s.x1; x != s.x2; x += s.x2 > s.x1 ? 1 : -1)
                GX_PlotMaskedPixel(pdev, x, s.y1, colour, 2);
        } else if (s.x1 == s.x2) {
            for (LONG y = s.y1; y != s.y2; y += s.y2 > s.y1 ? 1 : -1)
                GX_PlotMaskedPixel(pdev, s.x1, y, colour, 2);
        } else {
            GX_MaskedBresenham(pdev, s);
        }
    } else if (ls.bStyleOn) {
        PolyLine_Styled(pdev, s, ls.clip, ls.pStyle, ls.wStyleEntries);
    } else {
        PolyLine_Solid(pdev, s, ls.clip, 1);
    }
    countLineHit(pdev, s.x1, s.y1);
    return 1;
}

}  // namespace driver
