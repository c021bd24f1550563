// What the job side needs of the band rasteriser: rendering a page into band blocks, the job and
// band buffers.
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

}  // namespace render
