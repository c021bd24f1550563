// Band end processing: the conversion of a drawn band into its ink planes, ahead of its output.
#pragma once

#include <cstddef>
#include <cstdint>

struct SorterDC;

namespace render {

// Plane tap: called by band end with the band number, its lines on the page, the plane row bytes and
// the C, M, Y, K planes (null for a plane the job does not make) after conversion and screening,
// before any turn or coding. Unset in normal runs; band threads call it at the same time for
// different bands.
using PlaneTap = void (*)(void* user, uint32_t band, uint32_t lines, uint32_t rowBytes, const uint8_t* const* planes);

// Converts and screens the current band (RGB band) into the C, M, Y, K band planes: through the
// colour library when one is bound and takes the band, else the renderer's own conversion and
// threshold screen. True when the library made the planes; libraryPlaneBytes is then its plane size.
bool ConvertBand(SorterDC& dc, uint16_t objectKind, size_t& libraryPlaneBytes);

}  // namespace render
