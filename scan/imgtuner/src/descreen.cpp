// Descreen: a 1-2-3-2-1 horizontal smoothing that melts the dot screen of printed originals.
#include "imgtuner/imgtuner.h"
#include "raster.h"

using namespace imgtuner;

namespace {

// One row in place, left to right: the two left taps read bytes this pass already smoothed, which
// makes the filter lean on the left and smooth a little more than its weights say. The last byte
// written is the first byte of pixel width − 3.
template <int B>
void descreenRow(uint8_t* p, int32_t width)
{
    const int64_t last = int64_t{B} * (width - 3);
    for (int64_t k = 2 * B; k <= last; ++k)
        p[k] = static_cast<uint8_t>((p[k - 2 * B] + 2 * p[k - B] + 3 * p[k] + 2 * p[k + B] + p[k + 2 * B]) / 9);
}

}  // namespace

extern "C" int32_t Descreen(ST_IMG img, uint8_t* pixels)
{
    if (!pixels) return rejected();
    if (img.iBitCount != 8 && img.iBitCount != 24) return kDone;
    if (!hasRows(img)) return rejected();
    for (int32_t r = 0; r < img.iHeight; ++r) {
        if (img.iBitCount == 8)
            descreenRow<1>(rowOf(img, pixels, r), img.iWidth);
        else
            descreenRow<3>(rowOf(img, pixels, r), img.iWidth);
    }
    return kDone;
}
