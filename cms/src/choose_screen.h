// Which threshold screen a plane gets, by output, depth, resolution and object tag.
#pragma once

#include <cstdint>

#include "tables.h"

namespace cms {

// colour: four-plane output (else the K plane alone); plane 0..3 for C, M, Y, K; resolution 600 or
// 1200; bits per pixel 1 or 2. Any other combination gives a screen of size 0 and 0 bits.
tables::Screen ChooseScreen(bool colour, int plane, int resolution, int bitsPerPixel, std::uint8_t tag);

}  // namespace cms
