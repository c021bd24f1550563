// The page transform: logical-page points and rectangles onto the device page (turned a quarter turn
// and moved to the logical page's origin on the sheet), and the red/blue swap test of colour translations.
#pragma once

#include "base/types.h"
#include "ddi/objects.h"

namespace driver {

struct PDEV;

SHORT GX_ClampToShort(float value);

// Points are clamped to the 16-bit range the display list holds.
void GX_TransformPoint(const PDEV& pdev, SHORT& x, SHORT& y);

// Rectangles are not clamped; the turned forms keep the edges on the grid lines the points use, so a
// turned rectangle ends one pixel before the turned image of its last pixel.
void GX_TransformRect(const PDEV& pdev, RECTL* rect);

// TRUE when the translation maps 0x0000FF, 0x00FF00, 0xFF0000 and 0xFF000000 to 0xFF0000, 0x00FF00,
// 0x0000FF and 0: the source is red-first and every pixel's bytes must be reversed.
BOOL GX_IsSwapRBXlate(XLATEOBJ* xlo);

}  // namespace driver
