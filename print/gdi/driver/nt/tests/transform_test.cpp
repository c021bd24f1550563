// The page transform of points and rectangles, and the red/blue swap test.
#include <gtest/gtest.h>

#include <memory>

#include "pdev.h"
#include "transforms.h"

namespace {

using driver::PDEV;

// Supplies the page that the point and rectangle tests transform through, with just the turn and
// origin set on a value-initialised PDEV. The tests pass coordinates in and compare the results in
// place.
std::unique_ptr<PDEV> pageWith(BYTE turn, LONG ox, LONG oy)
{
    auto pdev = std::make_unique<PDEV>();
    pdev->bAxesSwapped = turn;
    pdev->lPageOrgX = ox;
    pdev->lPageOrgY = oy;
    return pdev;
}

TEST(PageTransform, PointsBeyondTheShortRangeAreClamped)
{
    auto up = pageWith(0, 30000, 0);
    // 30000 + 5000 = 35000 does not fit a SHORT; wrapped, it would be -30536, at the far side of
    // the page.
    SHORT x = 5000, y = 0;
    driver::GX_TransformPoint(*up, x, y);
    EXPECT_EQ(x, 32767);
    auto down = pageWith(0, -30000, 0);
    x = -5000, y = 0;
    driver::GX_TransformPoint(*down, x, y);
    EXPECT_EQ(x, -32768);
}

TEST(PageTransform, ClampTruncatesTowardZeroInsideTheRange)
{
    EXPECT_EQ(driver::GX_ClampToShort(-2.7f), -2);
    EXPECT_EQ(driver::GX_ClampToShort(32767.5f), 32767);
    EXPECT_EQ(driver::GX_ClampToShort(-40000.0f), -32768);
}

TEST(PageTransform, TurnedPagesMapPointsAndRectanglesOnTheSameGrid)
{
    struct Case {
        BYTE turn;
        LONG ox, oy;
        SHORT px, py;
        RECTL rect;
    };
    // For (10, 20), turn 0 adds the origin: 17, 29. Turn 1 gives x = 100 + 20 and y = 5000 - 10;
    // turn 2 gives x = 4700 - 20 and y = 100 + 10.
    const Case cases[] = {
        {0, 7, 9, 17, 29, {7, 9, 17, 29}},
        {1, 100, 5000, 120, 4990, {100, 4990, 120, 5000}},
        {2, 4700, 100, 4680, 110, {4680, 100, 4700, 110}},
    };
    for (const Case& c : cases) {
        auto pdev = pageWith(c.turn, c.ox, c.oy);
        SHORT x = 10, y = 20;
        driver::GX_TransformPoint(*pdev, x, y);
        EXPECT_EQ(x, c.px) << "turn " << int(c.turn);
        EXPECT_EQ(y, c.py) << "turn " << int(c.turn);
        // Turn 1 sends the corners to (100, 5000) and (120, 4990), so top and bottom must be put
        // back in order.
        RECTL r{0, 0, 10, 20};
        driver::GX_TransformRect(*pdev, &r);
        EXPECT_EQ(r.left, c.rect.left) << "turn " << int(c.turn);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
    }
    driver::GX_TransformRect(*pageWith(1, 0, 0), nullptr);   // a null rectangle is ignored
}

TEST(PageTransform, OnlyATranslationThatSwapsRedAndBlueCounts)
{
    EXPECT_FALSE(driver::GX_IsSwapRBXlate(nullptr));
    XLATEOBJ trivial{};
    // XO_TRIVIAL means that colours pass unchanged, so nothing is swapped.
    trivial.flXlate = XO_TRIVIAL;
    EXPECT_FALSE(driver::GX_IsSwapRBXlate(&trivial));
}

}  // namespace
