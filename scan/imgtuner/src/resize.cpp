// Bilinear resampling to the target's size, in the single-precision arithmetic pages were always
// resized with: ratios in double, fractions and the four weighted samples in float, truncated.
#include <algorithm>
#include <vector>

#include "imgtuner/imgtuner.h"
#include "raster.h"

using namespace imgtuner;

namespace {

// Where a target column samples the source: the byte offsets of pixels m and m + 1 (clamped to
// the last column) and the fraction between them. The same for every row, so computed once.
struct ColumnSample {
    int64_t left;
    int64_t right;
    float fx;
};

std::vector<ColumnSample> columnSamples(int32_t srcWidth, int32_t dstWidth, int bytesPerPixel)
{
    const double rx = static_cast<double>(srcWidth) / dstWidth;
    std::vector<ColumnSample> cols(static_cast<size_t>(dstWidth));
    for (int32_t j = 0; j < dstWidth; ++j) {
        const double sx = rx * j;
        const int32_t m = static_cast<int32_t>(sx);
        const int32_t m1 = std::min(m + 1, srcWidth - 1);
        cols[j] = {int64_t{m} * bytesPerPixel, int64_t{m1} * bytesPerPixel, static_cast<float>(sx - m)};
    }
    return cols;
}

template <int B>
void resizeRows(const ST_IMG& src, const uint8_t* sp, const ST_IMG& dst, uint8_t* dp)
{
    const std::vector<ColumnSample> cols = columnSamples(src.iWidth, dst.iWidth, B);
    const double ry = static_cast<double>(src.iHeight) / dst.iHeight;
    for (int32_t i = 0; i < dst.iHeight; ++i) {
        const double sy = ry * i;
        const int32_t h = static_cast<int32_t>(sy);
        const int32_t h1 = std::min(h + 1, src.iHeight - 1);
        const float fy = static_cast<float>(sy - h);
        const uint8_t* top = sp + int64_t{h} * src.iLineBytes;
        const uint8_t* bottom = sp + int64_t{h1} * src.iLineBytes;
        uint8_t* d = rowOf(dst, dp, i);
        for (const ColumnSample& c : cols) {
            const float fx = c.fx;
            const float w11 = fx * fy, w10 = fx * (1 - fy), w00 = (1 - fx) * (1 - fy), w01 = fy * (1 - fx);
            for (int k = 0; k < B; ++k) {
                const float v = w11 * bottom[c.right + k] + w10 * top[c.right + k] + w00 * top[c.left + k] +
                                w01 * bottom[c.left + k];
                *d++ = static_cast<uint8_t>(static_cast<int>(v));
            }
        }
    }
}

}  // namespace

extern "C" int32_t ChangeSize(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels)
{
    if (!srcPixels || !dstPixels || src.iBitCount != dst.iBitCount || !hasRows(src) || !hasRows(dst)) return rejected();
    switch (src.iBitCount) {
    case 8: resizeRows<1>(src, srcPixels, dst, dstPixels); break;
    case 24: resizeRows<3>(src, srcPixels, dst, dstPixels); break;
    case 32: resizeRows<4>(src, srcPixels, dst, dstPixels); break;
    default: return rejected();  // bilevel pages are never resampled
    }
    return kDone;
}
