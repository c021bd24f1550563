// Region and pattern fills: DrvPaint's region fill, the pattern fills of bit-block transfers, filled
// rectangles, and the pending row that one-line rectangles are gathered into.
#pragma once

#include "base/records.h"
#include "base/types.h"
#include "ddi/objects.h"
#include "polygon_fill.h"

namespace driver {

struct PDEV;

// The row of spans being gathered: entry 0 holds the row, entries 1..255 the spans.
inline constexpr DWORD kPendingSpans = 256;
struct PendingRow {
    SpanRow row[kPendingSpans];
    RECTL clip;
    DWORD count;            // entries including the header; 0 when nothing is pending
    DWORD mode;
};

BOOL GX_FillRegion(PDEV& pdev, BRUSHOBJ* brush, CLIPOBJ* clip, MIX mix);
BOOL GX_PatBltRegion(PDEV& pdev, CLIPOBJ* clip, const RECTL* dest, BRUSHOBJ* brush, const POINTL* origin, ROP4 rop4);
// Fills the rectangle (device pixels) cut to the page with the current brush; 1.
int GX_FillRect(PDEV& pdev, const RECTL& rect);
BOOL GX_IntersectRect(RECTL* out, const RECTL* a, const RECTL* b);
// Adds one span [left, right) of row y with its clip rectangle to the pending row.
void GX_AddPendingSpan(PDEV& pdev, SHORT y, SHORT left, SHORT right, DWORD mode, const RECTL& clip);
void GX_FlushPending(PDEV& pdev);

// The mix that stands for a pattern ROP4.
MIX patternMix(ROP4 rop4);

// One RECTANGLE in the current brush.
void putCurrentRectangle(PDEV& pdev, LONG x, LONG y, LONG w, LONG h);

}  // namespace driver
