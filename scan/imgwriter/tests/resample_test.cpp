// Nearest-neighbour resampling to the strip writer's working resolution.
#include "resample.h"

#include <gtest/gtest.h>

using namespace imgwriter;

TEST(Resample, RowTakesNearestSourcePixelAndEndsOnTheLast)
{
    const uint8_t src[5] = {10, 20, 30, 40, 50};
    uint8_t dst[3] = {};
    ResampleRow(src, 5, dst, 3, 1);
    EXPECT_EQ(dst[0], 10);
    EXPECT_EQ(dst[1], 20);  // 1 x 5 / 3 = 1
    EXPECT_EQ(dst[2], 50);  // the last destination pixel takes the last source pixel
    uint8_t up[4] = {};
    ResampleRow(src, 2, up, 4, 1);
    EXPECT_EQ(up[0], 10);
    EXPECT_EQ(up[1], 10);
    EXPECT_EQ(up[2], 20);
    EXPECT_EQ(up[3], 20);
}

TEST(Resample, ColourPixelsMoveWhole)
{
    Raster src{4, 3, 3, 300, {}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c) src.pixels.push_back(static_cast<uint8_t>(y * 100 + x * 10 + c));
    Raster dst;
    ASSERT_TRUE(ResampleRows(src, 2, 2, dst));
    EXPECT_EQ(dst.row(0)[0], 0);
    EXPECT_EQ(dst.row(0)[1], 1);
    EXPECT_EQ(dst.row(0)[3], 30);  // last pixel of the row
    EXPECT_EQ(dst.row(0)[5], 32);
    EXPECT_EQ(dst.row(1)[0], 100);  // row 1 x 3 / 2 = 1
}

TEST(Resample, RefusesAnEmptyTarget)
{
    Raster src{2, 2, 1, 300, {1, 2, 3, 4}};
    Raster dst;
    EXPECT_FALSE(ResampleRows(src, 0, 2, dst));
}
