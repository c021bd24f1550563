// What the job side needs of the band rasteriser: rendering a page into band blocks, the job and
// band buffers, and the colour and dither set-up of a page.
#pragma once

#include <cstdint>

struct SorterDC;

namespace render {

// Renders the current page: every band block filled through the band writers, the page end
// appended. 1 when done, 0 when the page could not be rendered or a block not allocated.
int Sorter_Raster(SorterDC& dc, int reserved);

// Sends the pending white bands of CompressMode 0 and 2 (and of the poster layouts).
int RAS_PrevDJZEMPTYBANDS(SorterDC& dc);

int AllocJobBuffers(SorterDC& dc);
void FreeJobBuffers(SorterDC& dc);
int AllocBandBuffers(SorterDC& dc);
void EndBandBuffers(SorterDC& dc);
void FreeBandBuffers(SorterDC& dc);
void ResetColorState(SorterDC& dc);
void SetColorAdjust(SorterDC& dc, uint16_t a, uint16_t b, uint16_t c, int16_t d, int16_t e);
void ColorCacheControl(SorterDC& dc, int create, uint16_t saturation);
void SetupDither(SorterDC& dc, uint16_t ditherType);
void FreeDitherCells(SorterDC& dc);
void FreeDitherMatrices(SorterDC& dc);
// The default RGB-to-CMYK converter that the page's colour set-up installs.
void ColorTransferAdjusted(SorterDC* dc, const uint8_t* rgb, uint8_t* cmyk);

}  // namespace render
