// What the frame does at the seams of the drawing code until that code takes them over: there is no
// glyph cache, and vertical span batches (pages drawn turned) wait for the polygon filler.
#include "display_list.h"
#include "dl_frame.h"
#include "pdev.h"

namespace driver {

void GX_FreeGlyphCache(PDEV* pdev) { pdev->pGlyphCache = nullptr; }

void FlushVerticalLine(PDEV* pdev) { pdev->Drawing.Spans.dwLines = 0; }

}  // namespace driver
