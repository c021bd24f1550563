// Bilinear resampling of a raster into a target of another size.
//
// The arithmetic is the one pages were always resized with: ratios in double, fractions and the
// four weighted samples in float, truncated.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "imgtuner/imgtuner.h"
#include "raster.h"

using namespace imgtuner;

namespace {

static_assert(std::endian::native == std::endian::little, "the paired sample loads below split words low byte first");

// Where each target pixel samples the source, the same for every row and so worked out once: the
// byte offsets of source pixels m and m + 1 (clamped to the last column), and per target byte the
// fraction between them.
struct Columns {
    int bytesPerPixel;
    std::vector<int32_t> left;   // per target pixel
    std::vector<int32_t> right;  // per target pixel
    std::vector<float> fx;       // per target byte
    int32_t pairedPixels;        // leading target pixels whose two samples can be read in one 8-byte load
};

Columns columnsFor(int32_t srcWidth, int32_t dstWidth, int bytesPerPixel)
{
    const double rx = static_cast<double>(srcWidth) / dstWidth;
    Columns c{bytesPerPixel, {}, {}, {}, 0};
    c.left.resize(static_cast<size_t>(dstWidth));
    c.right.resize(static_cast<size_t>(dstWidth));
    c.fx.resize(static_cast<size_t>(dstWidth) * bytesPerPixel);
    for (int32_t j = 0; j < dstWidth; ++j) {
        const double sx = rx * j;
        const int32_t m = static_cast<int32_t>(sx);
        const int32_t m1 = std::min(m + 1, srcWidth - 1);
        c.left[j] = m * bytesPerPixel;
        c.right[j] = m1 * bytesPerPixel;
        for (int k = 0; k < bytesPerPixel; ++k) c.fx[static_cast<size_t>(j) * bytesPerPixel + k] = static_cast<float>(sx - m);
        // An 8-byte load from pixel m must end inside the row and hold pixel m + 1 unclamped.
        if (m1 == m + 1 && int64_t{m} * bytesPerPixel + 8 <= int64_t{srcWidth} * bytesPerPixel) c.pairedPixels = j + 1;
    }
    return c;
}

// A row is done in runs: the four samples of each byte are gathered first (scattered reads, two
// pixels per load where the row allows), then weighted in one straight pass that the compiler turns
// into vector code. The weights and the sum keep the fixed order (m1,h1), (m1,h), (m,h), (m,h1)
// in float, then truncate.
constexpr int32_t kRunPixels = 128;
constexpr size_t kRunBytes = kRunPixels * 4 + 8;  // room for the widest pixel and a word of overhang

struct Samples {
    uint8_t s00[kRunBytes], s10[kRunBytes], s01[kRunBytes], s11[kRunBytes];
};

void gatherPaired(const Columns& c, int32_t j, const uint8_t* top, const uint8_t* bottom, Samples& s, size_t at)
{
    const int B = c.bytesPerPixel;
    uint64_t t, b;
    std::memcpy(&t, top + c.left[j], 8);
    std::memcpy(&b, bottom + c.left[j], 8);
    // Each store writes a whole word; the bytes past the pixel are overwritten by the next one.
    const uint32_t t0 = static_cast<uint32_t>(t), t1 = static_cast<uint32_t>(t >> (8 * B));
    const uint32_t b0 = static_cast<uint32_t>(b), b1 = static_cast<uint32_t>(b >> (8 * B));
    std::memcpy(s.s00 + at, &t0, 4);
    std::memcpy(s.s10 + at, &t1, 4);
    std::memcpy(s.s01 + at, &b0, 4);
    std::memcpy(s.s11 + at, &b1, 4);
}

void gatherSingly(const Columns& c, int32_t j, const uint8_t* top, const uint8_t* bottom, Samples& s, size_t at)
{
    for (int k = 0; k < c.bytesPerPixel; ++k) {
        s.s00[at + k] = top[c.left[j] + k];
        s.s10[at + k] = top[c.right[j] + k];
        s.s01[at + k] = bottom[c.left[j] + k];
        s.s11[at + k] = bottom[c.right[j] + k];
    }
}

void blend(const Samples& s, const float* fxs, float fy, size_t len, uint8_t* d)
{
    const float gy = 1 - fy;
    for (size_t k = 0; k < len; ++k) {
        const float fx = fxs[k], gx = 1 - fx;
        const float v = (fx * fy) * s.s11[k] + (fx * gy) * s.s10[k] + (gx * gy) * s.s00[k] + (fy * gx) * s.s01[k];
        d[k] = static_cast<uint8_t>(static_cast<int32_t>(v));
    }
}

// Gray rows: pixels m and m + 1 arrive as one 16-bit pair per source row and are split in the
// vector pass.
void resizeGrayRow(const Columns& c, const uint8_t* top, const uint8_t* bottom, float fy, uint8_t* d)
{
    const int32_t width = static_cast<int32_t>(c.left.size());
    const float gy = 1 - fy;
    uint16_t upper[kRunPixels], lower[kRunPixels];
    for (int32_t first = 0; first < width; first += kRunPixels) {
        const int32_t last = std::min(width, first + kRunPixels);
        const int32_t paired = std::clamp(c.pairedPixels, first, last);
        for (int32_t j = first; j < paired; ++j) {
            std::memcpy(&upper[j - first], top + c.left[j], 2);
            std::memcpy(&lower[j - first], bottom + c.left[j], 2);
        }
        for (int32_t j = paired; j < last; ++j) {
            const int32_t m = c.left[j], m1 = c.right[j];
            upper[j - first] = static_cast<uint16_t>(top[m] | top[m1] << 8);
            lower[j - first] = static_cast<uint16_t>(bottom[m] | bottom[m1] << 8);
        }
        const float* fxs = c.fx.data() + first;
        for (int32_t k = 0; k < last - first; ++k) {
            const float fx = fxs[k], gx = 1 - fx;
            const float s00 = upper[k] & 0xFF, s10 = upper[k] >> 8, s01 = lower[k] & 0xFF, s11 = lower[k] >> 8;
            const float v = (fx * fy) * s11 + (fx * gy) * s10 + (gx * gy) * s00 + (fy * gx) * s01;
            d[first + k] = static_cast<uint8_t>(static_cast<int32_t>(v));
        }
    }
}

void resizeRow(const Columns& c, const uint8_t* top, const uint8_t* bottom, float fy, uint8_t* d)
{
    if (c.bytesPerPixel == 1) return resizeGrayRow(c, top, bottom, fy, d);
    const int32_t width = static_cast<int32_t>(c.left.size());
    const int B = c.bytesPerPixel;
    Samples s;
    for (int32_t first = 0; first < width; first += kRunPixels) {
        const int32_t last = std::min(width, first + kRunPixels);
        size_t at = 0;
        const int32_t paired = std::clamp(c.pairedPixels, first, last);
        for (int32_t j = first; j < paired; ++j, at += B) gatherPaired(c, j, top, bottom, s, at);
        for (int32_t j = paired; j < last; ++j, at += B) gatherSingly(c, j, top, bottom, s, at);
        blend(s, c.fx.data() + static_cast<size_t>(first) * B, fy, at, d + static_cast<size_t>(first) * B);
    }
}

void resizeRows(const ST_IMG& src, const uint8_t* sp, const ST_IMG& dst, uint8_t* dp)
{
    const Columns cols = columnsFor(src.iWidth, dst.iWidth, src.iBitCount / 8);
    const double ry = static_cast<double>(src.iHeight) / dst.iHeight;
    for (int32_t i = 0; i < dst.iHeight; ++i) {
        const double sy = ry * i;
        const int32_t h = static_cast<int32_t>(sy);
        const int32_t h1 = std::min(h + 1, src.iHeight - 1);
        resizeRow(cols, sp + int64_t{h} * src.iLineBytes, sp + int64_t{h1} * src.iLineBytes, static_cast<float>(sy - h),
                  rowOf(dst, dp, i));
    }
}

}  // namespace

extern "C" int32_t ChangeSize(ST_IMG src, uint8_t* srcPixels, ST_IMG dst, uint8_t* dstPixels)
{
    if (!srcPixels || !dstPixels || src.iBitCount != dst.iBitCount || !hasRows(src) || !hasRows(dst)) return rejected();
    if (src.iBitCount != 8 && src.iBitCount != 24 && src.iBitCount != 32) return rejected();  // bilevel pages are never resampled
    resizeRows(src, srcPixels, dst, dstPixels);
    return kDone;
}
