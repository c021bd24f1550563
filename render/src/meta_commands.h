// The handlers of the page's meta commands, each given its 8-byte command; 1 for success.
#pragma once

#include <cstdint>

struct SorterDC;

namespace render {

// Colour word, raster code, watermark state and brush pattern for the commands that follow.
int McmdColorRop(SorterDC& dc, const uint8_t* command);
// A bitmap with a ternary raster operation into the band (bitmap issue).
int McmdBitBlt(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand);
// Vector drawing: a pixel chain, span runs, span lists and rectangles. Always 1: bad coordinates
// are logged and clipped, never a failed command.
int McmdPixel(SorterDC& dc, const uint8_t* command);
int McmdScanline0(SorterDC& dc, const uint8_t* command);
int McmdScanline1(SorterDC& dc, const uint8_t* command);
int McmdRectangle(SorterDC& dc, const uint8_t* command);
// One glyph of the Font Data block; the int is passed as 1 and not used.
int McmdText(SorterDC& dc, const uint8_t* command, int reserved);

// The pattern is the job's until the next brush or job end.
void FreeBrushPattern(SorterDC& dc);

}  // namespace render
