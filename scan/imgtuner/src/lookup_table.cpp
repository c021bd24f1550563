// Running a lookup table over a raster.
#include "lookup_table.h"

#include "raster.h"

namespace imgtuner {

namespace {

// The tables are copied to the stack first: the compiler then knows the pixel stores cannot change
// them and keeps several lookups in flight.
void mapGray(const Curve& table, uint8_t* p, int32_t width)
{
    const Curve t = table;
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const uint8_t a = t[p[x]], b = t[p[x + 1]], c = t[p[x + 2]], d = t[p[x + 3]];
        p[x] = a;
        p[x + 1] = b;
        p[x + 2] = c;
        p[x + 3] = d;
    }
    for (; x < width; ++x) p[x] = t[p[x]];
}

void mapColour(const LookupTable& table, uint8_t* p, int32_t width)
{
    const LookupTable t = table;
    for (int32_t x = 0; x < width; ++x, p += 3) {
        const uint8_t b0 = t.byte0[p[0]], b1 = t.byte1[p[1]], b2 = t.byte2[p[2]];
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
    }
}

}  // namespace

int32_t applyTable(const LookupTable& table, const ST_IMG& img, uint8_t* pixels)
{
    if (!pixels || (img.iBitCount != 8 && img.iBitCount != 24) || !hasRows(img)) return rejected();
    for (int32_t r = 0; r < img.iHeight; ++r) {
        if (img.iBitCount == 8)
            mapGray(table.byte0, rowOf(img, pixels, r), img.iWidth);
        else
            mapColour(table, rowOf(img, pixels, r), img.iWidth);
    }
    return kDone;
}

}  // namespace imgtuner
