// Raw band captures: the rows each rendered band appends to the page dumps that DebugOpt opened.
#pragma once

#include <cstdint>

struct SorterDC;

namespace render {

// Each writer first fills the rows of bands never rendered (white RGB, no ink), then appends this
// band's lines (flag 1) or blank rows for them (flag 0). A dump that is not open is left alone.
void DebugRGBRawData(SorterDC& dc, uint16_t flag);
// Returns the halftone dumps' line count after the band.
uint32_t CaptureHalftonePlanes(SorterDC& dc, uint16_t flag, const uint8_t* c, const uint8_t* m, const uint8_t* y,
                               const uint8_t* k);
void CaptureCmyk4b(SorterDC& dc, uint16_t flag, const uint8_t* c, const uint8_t* m, const uint8_t* y,
                   const uint8_t* k);
void CaptureRawK(SorterDC& dc, uint16_t flag);
// Copies the current band's planes (lines of it on the page) into the page planes of the page
// capture; the planes are made page-sized at the first band. Bands never rendered stay 0.
void GatherPagePlanes(SorterDC& dc, uint32_t lines);

}  // namespace render
