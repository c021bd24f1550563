// Line drawing: Bresenham pixels, thick segments with their caps, hairlines, dashes and clipping, read
// back from the sheet.
#include <gtest/gtest.h>

#include <vector>

#include "brushes.h"
#include "display_list.h"
#include "draw_fixture.h"
#include "lines.h"

namespace {

using drawtest::Sheet;
using Px = std::vector<std::pair<int, int>>;

class Lines : public Sheet {
protected:
    void SetUp() override
    {
        Sheet::SetUp();
        // Drawing needs a realized brush. A failure here ends SetUp before the clip is set.
        ASSERT_TRUE(driver::GX_GetBrush(*pdev, nullptr, 0x0D0D, 0, 0));
        pdev->lineState.clip = {0, 0, pdev->lSurfWidth, pdev->lSurfHeight};
    }
    // Draws the segments with the line attributes; the pixels and spans they leave on the sheet.
    sheet::Pixels draw(const LINEATTRS& la, std::initializer_list<driver::Segment> segments)
    {
        EXPECT_TRUE(driver::GX_SetLineAttrs(*pdev, &la));
        for (const auto& s : segments)
            driver::GX_DrawSegment(*pdev, s);
        // Single pixels are gathered and come out with GX_FlushPixels, while thick segments need
        // FlushScanline. Both kinds pass through here, so both flushes must run before the sheet
        // is read back.
        driver::GX_FlushPixels(pdev.get());
        driver::FlushScanline(pdev.get());
        driver::GX_ClearLineStyle(*pdev);
        return sheet::coverage(view(), bandHeight());
    }
    static LINEATTRS cosmetic()
    {
        LINEATTRS la{};
        // The width is a union: cosmetic lines give it as an integer in l, geometric ones as a
        // float in e. Filling the wrong member would give a meaningless width.
        la.elWidth.l = 1;
        return la;
    }
    static LINEATTRS geometric(float width)
    {
        LINEATTRS la{};
        la.fl = LA_GEOMETRIC;
        la.elWidth.e = width;
        return la;
    }
    static Px row(const sheet::Pixels& px, int y)
    {
        // Keeps the order of the pixel set, so a row comes out with rising x whichever way the
        // line was drawn.
        Px out;
        for (auto p : px)
            if (p.second == y)
                out.push_back(p);
        return out;
    }
};

TEST_F(Lines, ThinLinesLeaveOutTheirLastPixel)
{
    struct Case {
        driver::Segment s;
        Px pixels;
    };
    // The pixel left out is the end point, not the rightmost one: from 4 to 0 the line covers 1 to
    // 4. For (0,0) to (5,2) the term starts at 2 x 2 - 5 = -1, so y stays 0 for the second pixel.
    // It is then 3, and y steps to 1 at x = 2.
    const Case cases[] = {
        {{0, 5, 4, 5}, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
        {{4, 5, 0, 5}, {{1, 5}, {2, 5}, {3, 5}, {4, 5}}},
        {{0, 0, 5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {{0, 0, 4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},     // a term of exactly 0 steps the minor axis
    };
    for (const Case& c : cases) {
        // Coverage is read from the whole sheet, so each case needs an empty one. SetUp is called
        // again because the reopened sheet needs its brush and clip.
        close();
        open(0);
        SetUp();
        const sheet::Pixels got = draw(cosmetic(), {c.s});
        EXPECT_EQ(Px(got.begin(), got.end()), c.pixels) << c.s.x1 << "," << c.s.y1 << " - " << c.s.x2 << "," << c.s.y2;
    }
}

TEST_F(Lines, ZeroWidthPenDrawsTheHairlineWithPlusShapedCaps)
{
    ASSERT_EQ(pdev->wHairlineWidth, 3);
    // The body is three pixels wide, x 99 to 101. Each cap adds one row beyond its end holding
    // just the centre pixel, and unlike a thin line this one keeps its end point.
    const sheet::Pixels px = draw(geometric(0), {{100, 100, 100, 110}});
    EXPECT_EQ(row(px, 99), (Px{{100, 99}}));
    EXPECT_EQ(row(px, 105), (Px{{99, 105}, {100, 105}, {101, 105}}));
    EXPECT_EQ(row(px, 111), (Px{{100, 111}}));
}

TEST_F(Lines, GeometricPensWiderThanOnePixelGoBackToTheEngine)
{
    const sheet::Pixels px = draw(geometric(1.9f), {{10, 10, 20, 10}});
    // A width of 1.9 still draws a line one pixel thick: 20 - 10 = 10 pixels, without the last.
    EXPECT_EQ(px.size(), 10u);
    LINEATTRS wide = geometric(2.0f);
    EXPECT_FALSE(driver::GX_SetLineAttrs(*pdev, &wide));
}

TEST_F(Lines, VeryWideSegmentsHaveFlatEnds)
{
    // Strokes never bring such widths (the engine widens them), but the thick segment keeps the rule.
    driver::GX_ThickSegment(*pdev, {200, 300, 400, 300}, pdev->lineState.clip, 100);
    driver::FlushScanline(pdev.get());
    const sheet::Pixels px = sheet::coverage(view(), bandHeight());
    int minX = 1 << 30, maxX = -1;
    for (auto p : px)
        minX = std::min(minX, p.first), maxX = std::max(maxX, p.first);
    // Round caps at width 100 would reach well beyond both ends. Flat ends stop on the end points,
    // and both are included: 400 - 200 + 1 = 201.
    EXPECT_EQ(minX, 200);
    EXPECT_EQ(maxX, 400);
    EXPECT_EQ(row(px, 300).size(), 201u);
}

TEST_F(Lines, DashesOfStyleUnitsRestartAtEverySegment)
{
    FLOAT_LONG style[2];
    style[0].l = 2, style[1].l = 1;
    LINEATTRS la = cosmetic();
    la.cstyle = 2;
    // Only the address of the local array is stored, so it must stay alive until draw() returns.
    la.pstyle = style;
    const sheet::Pixels px = draw(la, {{0, 10, 200, 10}, {200, 20, 400, 20}});
    // One style unit is 25 pixels here: two units on cover 0 to 49, one unit off covers 50 to 74,
    // and the next dash starts at 75.
    auto drawn = [&](int x, int y) { return px.count({x, y}) == 1; };
    EXPECT_TRUE(drawn(0, 10) && drawn(49, 10));
    EXPECT_FALSE(drawn(50, 10) || drawn(74, 10));
    EXPECT_TRUE(drawn(75, 10) && drawn(124, 10));
    // The pattern repeats every 75 pixels. Carried over from the first segment, 200 would fall at
    // offset 50, inside a gap, so a drawn pixel here proves the restart.
    EXPECT_TRUE(drawn(200, 20) && drawn(249, 20));
    EXPECT_FALSE(drawn(250, 20));
}

TEST_F(Lines, ClipRightAndBottomEdgesAreOutside)
{
    const RECTL clip{0, 0, 50, 50};
    // The call returns 1 for clipped pixels as well as for the drawn one, so only the sheet read
    // back below tells them apart.
    EXPECT_EQ(driver::GX_PlotClippedPixel(*pdev, 50, 10, clip), 1);
    EXPECT_EQ(driver::GX_PlotClippedPixel(*pdev, 10, 50, clip), 1);
    EXPECT_EQ(driver::GX_PlotClippedPixel(*pdev, 49, 49, clip), 1);
    driver::GX_FlushPixels(pdev.get());
    const sheet::Pixels px = sheet::coverage(view(), bandHeight());
    EXPECT_EQ(Px(px.begin(), px.end()), (Px{{49, 49}}));
}

TEST_F(Lines, DiskRowsOfTheListedRadii)
{
    const std::vector<std::vector<int>> listed = {
        {0}, {0, 1}, {1, 2, 2}, {1, 2, 3, 3}, {1, 2, 3, 4, 4}, {2, 3, 4, 5, 5, 5}, {2, 3, 4, 5, 6, 6, 6},
        {2, 4, 5, 6, 6, 7, 7, 7}, {2, 4, 5, 6, 7, 7, 8, 8, 8}};
    // The position in the list is the radius, and a radius r has r + 1 entries, from the outermost
    // row to the middle one.
    for (size_t r = 0; r < listed.size(); ++r)
        for (size_t k = 0; k <= r; ++k)
            EXPECT_EQ(driver::diskRow(static_cast<int>(r))[k], listed[r][k]) << "radius " << r;
    const int twelve[] = {3, 5, 7, 8, 9, 10, 10, 11, 11, 12, 12, 12, 12};
    for (int k = 0; k <= 12; ++k)
        EXPECT_EQ(driver::diskRow(12)[k], twelve[k]);
    // Every other radius: non-decreasing, ending with the radius; the first values the decision names.
    for (int r = 9; r <= 50; ++r) {
        const uint8_t* hw = driver::diskRow(r);
        for (int k = 1; k <= r; ++k)
            EXPECT_LE(hw[k - 1], hw[k]) << "radius " << r;
        // The middle row reaches the full radius, otherwise the disk would be narrower than its
        // pen.
        EXPECT_EQ(hw[r], r);
    }
    EXPECT_EQ(driver::diskRow(10)[0], 3);
    EXPECT_EQ(driver::diskRow(30)[0], 5);
    EXPECT_EQ(driver::diskRow(50)[0], 7);
}

}  // namespace
