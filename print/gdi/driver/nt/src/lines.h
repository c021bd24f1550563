// Line drawing: cosmetic and thin lines pixel by pixel, dashed lines, and thick segments as filled
// parallelograms with round caps, into the display list's pixel and span writers.
#pragma once

#include <cstdint>

#include "base/records.h"
#include "base/types.h"
#include "ddi/objects.h"

namespace driver {

struct PDEV;

struct Segment {
    SHORT x1, y1, x2, y2;
};

// The stroke's line state, kept in the device instance.
struct LineState {
    LINEATTRS attrs;
    RECTL clip;                 // the stroke clip, right and bottom exclusive
    DWORD bMaskOn;
    BYTE* pMask;                // one byte per pixel of the clip, 1 = visible
    DWORD bStyleOn;
    WORD wStyleEntries;
    WORD wStyleTotal;
    SHORT segStartX, segStartY;
    WORD* pStyle;               // dash lengths in pixels, drawn first
};

// Half-widths of the filled disk of radius r (0..50), top row to middle row.
const uint8_t* diskRow(int r);

BOOL GX_SetLineAttrs(PDEV& pdev, const LINEATTRS* attrs);
// Frees the dash array of the stroke.
void GX_ClearLineStyle(PDEV& pdev);
int GX_DrawSegment(PDEV& pdev, const Segment& s);
int PolyLine_Solid(PDEV& pdev, const Segment& s, const RECTL& clip, int width);
void PolyLine_Styled(PDEV& pdev, const Segment& s, const RECTL& clip, const WORD* dashes, int count);
int GX_ThickSegment(PDEV& pdev, const Segment& s, const RECTL& clip, int width);
int GX_ThinLine(PDEV& pdev, const Segment& s, const RECTL& clip);
void GX_LineBresenham(PDEV& pdev, const Segment& s, const RECTL& clip);
int GX_PlotClippedPixel(PDEV& pdev, LONG x, LONG y, const RECTL& clip);
void GX_MaskedBresenham(PDEV& pdev, const Segment& s);
int GX_PlotMaskedPixel(PDEV& pdev, LONG x, LONG y, DWORD colour, int mode);
int GX_StyleTest(const PDEV& pdev, LONG x, LONG y, int mode);
void GX_FillDisk(PDEV& pdev, int radius, LONG cx, LONG cy, const RECTL& clip);

}  // namespace driver
