// Brushes: realisation of hatch and pattern brushes into two-colour 1-bit patterns, the current brush
// of the device instance, and the patterns stored per page in the ColorRop Data block.
#pragma once

#include "base/types.h"
#include "brush_records.h"
#include "ddi/objects.h"

namespace driver {

struct PDEV;

// The six hatch styles as 8 rows of 8 pixels, top row first; 1-bits are the hatch lines.
extern const BYTE kHatchRows[6][8];

BOOL GX_GetBrush(PDEV& pdev, BRUSHOBJ* brush, MIX mix, LONG originX, LONG originY);
BOOL GX_RealizePattern(PDEV& pdev, SURFOBJ* pattern, XLATEOBJ* xlo, REALBRUSH& rb);
// Stores rb's pattern (shifted to its offsets) as the page's next brush record; false without memory.
bool GX_StorePattern(PDEV& pdev, REALBRUSH& rb);

// Output bit (i, j) = input bit ((i + dy) mod height, (dx + j) mod width).
void GX_ShiftPattern(const BYTE* pattern, int width, int height, BYTE* out, int dx, int dy);
// An 8 x 8 hatch turned a quarter turn anticlockwise in place: bit (r, c) moves to (7 - c, r).
void GX_TurnHatch(BYTE rows[8]);
// A pattern turned a quarter turn clockwise: bit (r, c) moves to (c, height - 1 - r).
void GX_TurnPattern(const BYTE* pattern, int width, int height, int rowBytes, BYTE* out, int outRowBytes);
// A pattern turned a quarter turn anticlockwise: bit (r, c) moves to (width - 1 - c, r).
void turnPatternAnticlockwise(const BYTE* pattern, int width, int height, int rowBytes, BYTE* out, int outRowBytes);
void GX_SetPatternBit(BYTE* pattern, int rowBytes, int column, int row, bool value);
bool patternBit(const BYTE* pattern, int rowBytes, int column, int row);

// The paint the current brush gives pixels, spans and rectangles: the COLOR_ROP operand and the mix
// record {mix 1..16, 0, background (1 transparent, 2 opaque), 0}.
DWORD currentColour(const PDEV& pdev);
void currentMixRecord(const PDEV& pdev, BYTE out[4]);

// Frees every pattern buffer of the job (at job end).
void freePatternList(PDEV& pdev);

// 0x00RRGGBB <-> 0x00BBGGRR.
constexpr DWORD swapRedBlue(DWORD c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace driver
