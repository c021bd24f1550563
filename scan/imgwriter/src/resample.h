// Nearest-neighbour resampling of rasters, used to bring a page to the strip writer's working resolution.
#pragma once

#include <cstdint>

#include "jpeg_codec.h"

namespace imgwriter {

// One row: destination pixel x takes source pixel x x srcWidth / dstWidth, the last takes the last.
void ResampleRow(const uint8_t* src, int srcWidth, uint8_t* dst, int dstWidth, int bytesPerPixel);

// A raster of dstWidth x dstHeight: destination row y takes source row y x srcRows / dstRows. False when
// the size is not positive or memory is short.
bool ResampleRows(const Raster& src, int dstWidth, int dstHeight, Raster& dst);

}  // namespace imgwriter
