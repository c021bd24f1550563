// Path drawing: DrvStrokePath and DrvFillPath with their walkers, and the page pattern counters.
#pragma once

#include "base/records.h"
#include "base/types.h"
#include "ddi/objects.h"
#include "polygon_fill.h"

namespace driver {

struct PDEV;

inline constexpr DWORD kBuiltInPolygonPoints = 2000;

BOOL GX_StrokePath(PDEV& pdev, BRUSHOBJ* brush, CLIPOBJ* clip, PATHOBJ* path, LINEATTRS* attrs, MIX mix);
BOOL GX_FillPath(PDEV& pdev, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrg, MIX mix, FLONG options);
BOOL GX_SetStrokeClip(PDEV& pdev, CLIPOBJ* clip);
BOOL GX_BuildClipMask(PDEV& pdev, CLIPOBJ* clip);

// A segment start in the line window counts as a line hit.
void countLineHit(PDEV& pdev, LONG x, LONG y);
// The page's document-pattern flag, kept up to date as the counters move: 1 for exactly 20 circles,
// 8 line hits and 5 circles of each colour.
DWORD pagePatternFlag(const PDEV& pdev);

}  // namespace driver
