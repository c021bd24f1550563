// Nearest-neighbour resampling.
#include "resample.h"

#include <algorithm>
#include <cstring>

namespace imgwriter {

// Scales a raster by copying the nearest source pixels without blending. ResampleRows sizes the
// destination and picks a source row for each of its rows, and ResampleRow picks the pixels within
// it. Source and destination must be different rasters, because the destination is overwritten
// before the source is read.
void ResampleRow(const uint8_t* src, int srcWidth, uint8_t* dst, int dstWidth, int bytesPerPixel)
{
    for (int x = 0; x < dstWidth; ++x) {
        // Going from 6 pixels to 3 takes 0, 2 and 5: the last is set to the source's edge.
        const int from = x == dstWidth - 1 ? srcWidth - 1
                                            : static_cast<int>(static_cast<int64_t>(x) * srcWidth / dstWidth);
        std::memcpy(dst + static_cast<size_t>(x) * bytesPerPixel, src + static_cast<size_t>(from) * bytesPerPixel,
                    static_cast<size_t>(bytesPerPixel));
    }
}

bool ResampleRows(const Raster& src, int dstWidth, int dstHeight, Raster& dst)
{
    if (dstWidth <= 0 || dstHeight <= 0 || src.width <= 0 || src.height <= 0) return false;
    dst.width = dstWidth;
    dst.height = dstHeight;
    dst.components = src.components;
    dst.dpi = src.dpi;
    try {
        dst.pixels.assign(dst.stride() * static_cast<size_t>(dstHeight), 0);
    } catch (...) {
        return false;
    }
    const double ratio = static_cast<double>(src.height) / dstHeight;
    for (int y = 0; y < dstHeight; ++y) {
        const int from = std::min(src.height - 1, static_cast<int>(y * ratio));
        ResampleRow(src.row(from), src.width, dst.row(y), dstWidth, src.components);
    }
    return true;
}

}  // namespace imgwriter
