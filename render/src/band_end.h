// Band end processing: the conversion of a drawn band into its ink planes, ahead of its output.
#pragma once

#include <cstddef>
#include <cstdint>

struct SorterDC;

namespace render {

// Converts and screens the current band (RGB band) into the C, M, Y, K band planes: through the
// colour library when one is bound and takes the band, else the renderer's own conversion and
// threshold screen. True when the library made the planes; libraryPlaneBytes is then its plane size.
bool ConvertBand(SorterDC& dc, uint16_t objectKind, size_t& libraryPlaneBytes);

}  // namespace render
