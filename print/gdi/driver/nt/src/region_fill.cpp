// Region fills, pattern fills, rectangles and the pending row of spans.
#include "region_fill.h"

#include <algorithm>

#include "brushes.h"
#include "clip_rects.h"
#include "ddi/engine.h"
#include "display_list.h"
#include "draw_frame.h"
#include "entry_points.h"
#include "drv_log.h"
#include "pdev.h"
#include "transforms.h"

namespace driver {
namespace {

// Region, rectangle and pattern fills end here as two kinds of display-list output: one-row clip
// rectangles are gathered in the device instance's pending row and leave as one span request,
// while taller ones go out as rectangles. Each path transforms its geometry to device pixels and
// selects the brush before it emits anything, because the rectangle writer reads the current
// colour and mix from the device instance. Pending spans and pixels are flushed ahead of each
// rectangle, so output keeps the order of the drawing calls.
RECTL pageRect(const PDEV& pdev) { return {0, 0, pdev.lSurfWidth, pdev.lSurfHeight}; }

}  // namespace

// The current brush's fill: colour or brush reference, and the mix record {ROP2, 0, background}.
void putCurrentRectangle(PDEV& pdev, LONG x, LONG y, LONG w, LONG h)
{
    BYTE mix[4];
    currentMixRecord(pdev, mix);
    GX_PutRectangle(&pdev, currentColour(pdev), mix, x, y, w, h);
}

// The edges are half-open, so rectangles that only touch do not meet: 0..10 and 10..20 give left
// 10, right 10 and a false result. out is written even then. Each field depends only on the same
// field of a and b, so out may be one of the inputs.
BOOL GX_IntersectRect(RECTL* out, const RECTL* a, const RECTL* b)
{
    out->left = std::max(a->left, b->left);
    out->top = std::max(a->top, b->top);
    out->right = std::min(a->right, b->right);
    out->bottom = std::min(a->bottom, b->bottom);
    return out->left < out->right && out->top < out->bottom;
}

int GX_FillRect(PDEV& pdev, const RECTL& rect)
{
    RECTL r;
    const RECTL page = pageRect(pdev);
    if (GX_IntersectRect(&r, &rect, &page)) {
        GX_FlushPending(pdev);
        GX_FlushPixels(&pdev);
        putCurrentRectangle(pdev, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    return 1;
}

// Also called when nothing is pending, since the scanline flush at the end runs in either case.
void GX_FlushPending(PDEV& pdev)
{
    PendingRow& p = pdev.pendingRow;
    if (p.count > 0) {
        SpanRequest rq{&pdev, static_cast<SHORT>(p.mode), p.count, p.row, &p.clip};
        GX_PutSpanRow(&rq);
        // Zero makes the next GX_AddPendingSpan write a new header with its own row, mode and
        // clip.
        p.count = 0;
    }
    FlushScanline(&pdev);
}

void GX_AddPendingSpan(PDEV& pdev, SHORT y, SHORT left, SHORT right, DWORD mode, const RECTL& clip)
{
    GX_FlushPixels(&pdev);
    PendingRow& p = pdev.pendingRow;
    // One request carries one row and one clip, so a change of either sends the gathered row
    // first. The header keeps y in xEnd. With swapped axes each span gets a request of its own,
    // and a full array (header plus 255 spans) is sent before it could overflow.
    if (p.count > 0 &&
        (p.clip.left != clip.left || p.clip.top != clip.top || p.clip.right != clip.right ||
         p.clip.bottom != clip.bottom || p.row[0].xEnd != y || pdev.bAxesSwapped != 0 || p.count == kPendingSpans))
        GX_FlushPending(pdev);
    if (p.count == 0) {
        p.mode = mode;
        p.row[0] = {0, y};
        p.clip = clip;
        p.count = 1;
    }
    p.row[p.count++] = {left, right};
}

BOOL GX_FillRegion(PDEV& pdev, BRUSHOBJ* brush, CLIPOBJ* clip, MIX mix)
{
    ++pdev.dwPaintCount;
    if (!clip)
        return FALSE;
    RECTL bounds = clip->rclBounds;
    GX_TransformRect(pdev, &bounds);
    if (clip->iDComplexity == DC_RECT) {
        if (!GX_GetBrush(pdev, brush, mix, 0, 0))
            return FALSE;
        GX_FillRect(pdev, bounds);
        return TRUE;
    }
    bounds.left = std::max<LONG>(bounds.left, 0);
    bounds.top = std::max<LONG>(bounds.top, 0);
    bounds.right = std::min<LONG>(bounds.right, pdev.lSurfWidth);
    bounds.bottom = std::min<LONG>(bounds.bottom, pdev.lSurfHeight);
    // A region wholly off the page counts as success, and the brush is not touched for it.
    if (bounds.left >= pdev.lSurfWidth || bounds.top >= pdev.lSurfHeight || bounds.right <= 0 || bounds.bottom <= 0)
        return TRUE;
    if (!GX_GetBrush(pdev, brush, mix, 0, 0))
        return FALSE;
    forEachClipRect(clip, [&](RECTL r) {
        GX_TransformRect(pdev, &r);
        if (r.bottom - r.top < 2) {
            GX_AddPendingSpan(pdev, static_cast<SHORT>(r.top), static_cast<SHORT>(r.left), static_cast<SHORT>(r.right),
                              0, bounds);
        } else {
            GX_FlushPending(pdev);
            GX_FlushPixels(&pdev);
            putCurrentRectangle(pdev, r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        return true;
    });
    // Sends the last gathered row, which no later span or rectangle has pushed out.
    GX_FlushPending(pdev);
    return TRUE;
}

// Takes the ROP3 results for source 1 (bits 7, 6, 3 and 2 of the low byte) as a ROP2 number from 1
// to 16. 0xF0 gives bits 1100, so 13, the copy-pen mix; 0x5A gives 0110, so 7, the XOR mix.
// Multiplying by 257 repeats it as foreground and background mix. 0xAAF0 differs in its two halves
// and gets its own pair: 13 in front, 11 (leave the destination) behind.
MIX patternMix(ROP4 rop4)
{
    if (rop4 == 0xAAF0)
        return 0x0B0D;
    const ULONG b = rop4 & 0xFF;
    const ULONG rop2 = 1 + (((b >> 7) & 1) << 3 | ((b >> 6) & 1) << 2 | ((b >> 3) & 1) << 1 | ((b >> 2) & 1));
    return rop2 * 257;
}

BOOL GX_PatBltRegion(PDEV& pdev, CLIPOBJ* clip, const RECTL* dest, BRUSHOBJ* brush, const POINTL* origin, ROP4 rop4)
{
    ++pdev.dwBitBltCount;
    const MIX mix = patternMix(rop4);
    RECTL d = *dest;
    GX_TransformRect(pdev, &d);
    SHORT ox = origin ? static_cast<SHORT>(origin->x) : 0, oy = origin ? static_cast<SHORT>(origin->y) : 0;
    GX_TransformPoint(pdev, ox, oy);
    const BYTE complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
    switch (complexity) {
    case DC_TRIVIAL:
        if (!GX_GetBrush(pdev, brush, mix, ox, oy))
            return FALSE;
        GX_FillRect(pdev, d);
        return TRUE;
    case DC_RECT: {
        RECTL bounds = clip->rclBounds, r;
        GX_TransformRect(pdev, &bounds);
        // An empty intersection is a successful fill of nothing.
        if (!GX_IntersectRect(&r, &d, &bounds))
            return TRUE;
        if (!GX_GetBrush(pdev, brush, mix, ox, oy))
            return FALSE;
        GX_FillRect(pdev, r);
        return TRUE;
    }
    case DC_COMPLEX:
        return GX_FillRegion(pdev, brush, clip, mix);
    default:
        return FALSE;
    }
}

BOOL Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix)
{
    BOOL result;
    // When no device instance comes back, enterDrawing has already set the result to return.
    PDEV* pdev = enterDrawing("DrvPaint", pso, result);
    if (!pdev)
        return result;
    result = GX_FillRegion(*pdev, pbo, pco, mix);
    ++pdev->dwDrawCalls;
    logLeave("DrvPaint");
    return result;
}

}  // namespace driver
