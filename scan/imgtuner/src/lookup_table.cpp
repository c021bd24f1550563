// Running a lookup table over a raster.
#include "lookup_table.h"

#include "raster.h"

namespace imgtuner {

int32_t applyTable(const LookupTable& table, const ST_IMG& img, uint8_t* pixels)
{
    if (!pixels || (img.iBitCount != 8 && img.iBitCount != 24) || !hasRows(img)) return rejected();
    const uint8_t* t0 = table.byte0.data();
    const uint8_t* t1 = table.byte1.data();
    const uint8_t* t2 = table.byte2.data();
    for (int32_t r = 0; r < img.iHeight; ++r) {
        uint8_t* p = rowOf(img, pixels, r);
        if (img.iBitCount == 8) {
            for (int32_t x = 0; x < img.iWidth; ++x) p[x] = t0[p[x]];
            continue;
        }
        for (int32_t x = 0; x < img.iWidth; ++x, p += 3) {
            const uint8_t b0 = t0[p[0]], b1 = t1[p[1]], b2 = t2[p[2]];
            p[0] = b0;
            p[1] = b1;
            p[2] = b2;
        }
    }
    return kDone;
}

}  // namespace imgtuner
