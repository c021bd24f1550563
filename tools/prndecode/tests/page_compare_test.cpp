// Page comparison: halftoned ink matches its continuous tone; lost bands, turned pages and wrong
// colours are told apart.
#include <gtest/gtest.h>

#include "page_compare.h"
#include "page_image.h"

namespace {

prn::Picture grey(uint32_t w, uint32_t h, uint8_t tone)
{
    return {w, h, 1, std::vector<uint8_t>(size_t(w) * h, tone)};
}

prn::Picture rgb(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    prn::Picture p{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        p.pixels[3 * i] = r;
        p.pixels[3 * i + 1] = g;
        p.pixels[3 * i + 2] = b;
    }
    return p;
}

// A checkerboard of black and white: a 50 % screen.
prn::Picture screen(uint32_t w, uint32_t h)
{
    prn::Picture p = grey(w, h, 255);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if ((x + y) % 2) p.pixels[size_t(y) * w + x] = 0;
    return p;
}

void fill(prn::Picture& p, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint8_t tone)
{
    for (uint32_t y = y0; y < y0 + h; ++y)
        for (uint32_t x = x0; x < x0 + w; ++x)
            for (int c = 0; c < p.channels; ++c) p.pixels[(size_t(y) * p.width + x) * p.channels + c] = tone;
}

}  // namespace

TEST(PageCompare, ScreenedToneMatchesItsGreyAndWhiteDoesNot)
{
    prn::PageDifference same = prn::comparePages(screen(480, 480), grey(480, 480, 128));
    EXPECT_LT(same.mean[0], 1.0);
    EXPECT_TRUE(prn::withinTolerance(same));
    prn::PageDifference blank = prn::comparePages(grey(480, 480, 255), grey(480, 480, 128));
    EXPECT_FALSE(prn::withinTolerance(blank));
}

TEST(PageCompare, LostBandShowsAsWorstSquare)
{
    prn::Picture ref = grey(960, 960, 40), page = ref;
    fill(page, 0, 480, 960, 96, 255);  // one band never printed: a small share of the page
    prn::PageDifference d = prn::comparePages(page, ref);
    EXPECT_LE(d.mean[0], prn::kMeanTolerance + 10);
    EXPECT_GT(d.worstSquare, prn::kSquareTolerance);
    EXPECT_EQ(d.squareY, 480u);
    EXPECT_FALSE(prn::withinTolerance(d));
}

TEST(PageCompare, TurnedPageIsRecognised)
{
    prn::Picture ref = grey(480, 600, 255);
    fill(ref, 0, 0, 200, 100, 0);  // ink in the top-left corner
    prn::Picture page = grey(480, 600, 255);
    fill(page, 280, 500, 200, 100, 0);  // the same ink after a half turn
    prn::PageDifference d = prn::comparePages(page, ref);
    EXPECT_TRUE(d.turned);
    EXPECT_TRUE(prn::withinTolerance(d));
    EXPECT_FALSE(prn::comparePages(ref, ref).turned);
}

TEST(PageCompare, WrongColourFailsGreyCountsAsThreeChannels)
{
    EXPECT_FALSE(prn::withinTolerance(prn::comparePages(rgb(240, 240, 255, 0, 0), rgb(240, 240, 0, 0, 255))));
    prn::PageDifference d = prn::comparePages(grey(240, 240, 90), rgb(240, 240, 90, 90, 90));
    EXPECT_EQ(d.mean[0] + d.mean[1] + d.mean[2], 0.0);
    // Only the common area counts: a reference larger than the page is cut to the page.
    EXPECT_TRUE(prn::withinTolerance(prn::comparePages(grey(100, 100, 0), grey(300, 300, 0))));
}

TEST(PageCompose, PageIsCutToItsPrintableWidthSoATurnedBackMatchesItsReference)
{
    // A back side turned within its 40-pixel printable width, on rows padded to 64: the ink of column
    // 0 of the upright page lands in column 39, not 63.
    prn::PageImage page;
    page.width = 64;
    page.height = 1;
    page.pageWidth = 40;
    page.monochrome = true;
    std::vector<uint8_t> levels(64, 0);
    levels[39] = 1;
    page.bands.push_back({3, 0, 64, 1, levels});
    prn::Picture picture = prn::composePage(page);
    ASSERT_EQ(picture.width, 40u);
    EXPECT_EQ(picture.pixels[39], 0);
    EXPECT_EQ(picture.pixels[0], 255);
}
