// Descreen: a 1-2-3-2-1 horizontal smoothing that melts the dot screen of printed originals.
#include <algorithm>

#include "imgtuner/imgtuner.h"
#include "raster.h"

using namespace imgtuner;

namespace {

// Rows are filtered in place, left to right: the two left taps read bytes this pass already
// smoothed, which makes the filter lean on the left and smooth a little more than its weights say.
// Bytes 2B .. B × (width − 3) are written, so of pixel width − 3 only its first byte is.
//
// That makes every byte wait for the one before it; keeping the two smoothed neighbours in
// registers and running R rows side by side gives the processor independent chains to overlap.
template <int B, int R>
void descreenRows(uint8_t* const* rows, int32_t width)
{
    unsigned left2[R][B], left1[R][B];
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < B; ++c) {
            left2[r][c] = rows[r][c];
            left1[r][c] = rows[r][B + c];
        }
    const auto step = [&](int r, int c, int64_t x) {
        uint8_t* p = rows[r] + x * B + c;
        const unsigned v = (left2[r][c] + 2 * left1[r][c] + 3u * p[0] + 2u * p[B] + p[2 * B]) / 9;
        *p = static_cast<uint8_t>(v);
        left2[r][c] = left1[r][c];
        left1[r][c] = v;
    };
    for (int64_t x = 2; x <= int64_t{width} - 4; ++x)
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < B; ++c) step(r, c, x);
    for (int r = 0; r < R; ++r) step(r, 0, int64_t{width} - 3);
}

template <int B, int R>
void descreenImage(const ST_IMG& img, uint8_t* pixels)
{
    int32_t r = 0;
    uint8_t* rows[R];
    for (; r + R <= img.iHeight; r += R) {
        for (int k = 0; k < R; ++k) rows[k] = rowOf(img, pixels, r + k);
        descreenRows<B, R>(rows, img.iWidth);
    }
    for (; r < img.iHeight; ++r) {
        rows[0] = rowOf(img, pixels, r);
        descreenRows<B, 1>(rows, img.iWidth);
    }
}

}  // namespace

extern "C" int32_t Descreen(ST_IMG img, uint8_t* pixels)
{
    if (!pixels) return rejected();
    if (img.iBitCount != 8 && img.iBitCount != 24) return kDone;
    if (!hasRows(img)) return rejected();
    if (img.iWidth < 5) return kDone;  // no byte has two neighbours of its channel on each side
    if (img.iBitCount == 8)
        descreenImage<1, 4>(img, pixels);
    else
        descreenImage<3, 2>(img, pixels);
    return kDone;
}
