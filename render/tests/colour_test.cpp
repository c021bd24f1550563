// The renderer's own colour conversion: luminance and tone goldens, the saturation cache, the transfers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <tuple>

#include "colour.h"
#include "memory/alloc_faults.h"
#include "sorter_dc.h"

namespace render {
namespace {

// Checks the colour path from the luminance and curve tables through the saturation cache to the
// transfer routines, and two passes that edit a band in place. Most transfer and cache tests start
// from pageWith, which writes the page and job settings first, then resets the colour state, sets
// neutral adjustments and finally switches the cache on, because the later calls work on what the
// earlier ones left. A saturation other than 50 makes the page own cache memory, which FreeCache
// gives back. Expected values are either fixed goldens or recomputed pixel by pixel in the test.
std::unique_ptr<SorterDC> pageWith(uint16_t saturation = 50, uint16_t mode = 1, bool blackOnly = false)
{
    auto dc = std::make_unique<SorterDC>();
    meta::PAGECOLORSETTINGS::wColorAdjustMode::write(meta::PageInfo::colorSettings::at(dc->PageInfo.data()), mode);
    meta::PageInfo::wSaturation::write(dc->PageInfo.data(), saturation);
    meta::JobInfo::bMonochrome::write(dc->JobInfo.data(), blackOnly);
    ResetColorState(*dc);
    SetColorAdjust(*dc, 50, 50, 50, 50, 50);
    dc->bCacheOn = saturation != 50;
    ColorCacheControl(*dc, 1, saturation);
    return dc;
}

// Has to be declared after the page's unique_ptr: it is then destroyed first, while the page it
// refers to still exists. Being a destructor, it also runs when an ASSERT leaves the test early.
struct FreeCache {
    SorterDC& dc;
    ~FreeCache() { ColorCacheControl(dc, 0, 0); }
};

TEST(Luminance, RowsRoundSoThatNeutralPixelsKeepTheirGrey)
{
    struct Row {
        int i;
        uint16_t w2, w1, w0;
    };
    // The rows follow 0.30, 0.59 and 0.11 times 256 × i, adjusted to keep the sum. For i = 8,
    // rounding 614.4, 1208.32 and 225.28 gives 2047, one short of 2048, so W2 is 615. For i = 17,
    // rounding 1305.6, 2567.68 and 478.72 gives 4353, one too many, so W2 stays 1305.
    for (Row r : {Row{1, 77, 151, 28}, Row{2, 154, 302, 56}, Row{3, 230, 453, 85}, Row{8, 615, 1208, 225},
                  Row{17, 1305, 2568, 479}, Row{255, 19584, 38515, 7181}}) {
        EXPECT_EQ(std::tuple(kLuminance.W2[r.i], kLuminance.W1[r.i], kLuminance.W0[r.i]), std::tuple(r.w2, r.w1, r.w0))
            << "i = " << r.i;
    }
    // A pixel with three equal channels thus sums to exactly 256 × i, whose high byte is i again.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(kLuminance.W2[i] + kLuminance.W1[i] + kLuminance.W0[i], 256 * i);
}

TEST(ToneCurve, ContrastAndBrightnessGoldens)
{
    struct Case {
        int contrast, brightness;
        std::array<int, 8> at;  // entries 0, 1, 124, 125, 128, 131, 254, 255
    };
    constexpr int kIndex[8] = {0, 1, 124, 125, 128, 131, 254, 255};
    const Case cases[] = {
        {0, 50, {0, 84, 126, 126, 127, 128, 170, 255}},   // as contrast 1
        {1, 50, {0, 84, 126, 126, 127, 128, 170, 255}},
        {50, 50, {0, 1, 124, 125, 128, 131, 254, 255}},   // identity
        {99, 50, {0, 0, 0, 36, 145, 255, 255, 255}},
        {100, 50, {0, 0, 0, 36, 145, 255, 255, 255}},     // as contrast 99
        {50, 100, {0, 129, 252, 253, 255, 255, 255, 255}},  // offset 128, ends pinned
    };
    for (const Case& c : cases) {
        auto dc = std::make_unique<SorterDC>();
        // Brightness comes before contrast in this call, the reverse of the order in Case.
        SetColorAdjust(*dc, 50, 50, 50, c.brightness, c.contrast);
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(dc->ToneCurve[kIndex[n]], c.at[n])
                << "contrast " << c.contrast << " brightness " << c.brightness << " entry " << kIndex[n];
        // The pointer leads into the same SorterDC, so it is good only as long as that object
        // lives and stays in place.
        EXPECT_EQ(dc->pToneCurve, dc->ToneCurve.data());
    }
}

TEST(ChannelCurve, LevelsScaleTheToneCurve)
{
    std::array<uint8_t, 256> tone{}, curve{};
    for (int i = 0; i < 256; ++i) tone[i] = static_cast<uint8_t>(i);
    BuildChannelCurve(curve, tone, 100);
    // 200.49 becomes 200 here and 49.88 becomes 50 below, so entries round to the nearest value
    // rather than being cut off. Entry 200 would reach about 401 and is held at 255.
    EXPECT_EQ(curve[100], 200);  // 100 × 10^0.3021 = 200.49
    EXPECT_EQ(curve[200], 255);
    BuildChannelCurve(curve, tone, 0);
    EXPECT_EQ(curve[100], 50);   // 100 / 2.0049 = 49.88
    BuildChannelCurve(curve, tone, 50);
    EXPECT_EQ(curve, tone);
}

TEST(ChannelCurve, LevelsPastTheLargestFactorKeepBlackAndSaturateTheRest)
{
    std::array<uint8_t, 256> tone{}, curve{};
    for (int i = 0; i < 256; ++i) tone[i] = static_cast<uint8_t>(i);
    for (uint16_t level : {51'000, 51'100, 65'535}) {  // a factor of about 10^307, then infinity
        SCOPED_TRACE(level);
        BuildChannelCurve(curve, tone, level);
        // With an infinite factor, entry 0 would be 0 × infinity, which is not a number, so black
        // needs its own check apart from the entries that saturate.
        EXPECT_EQ(curve[0], 0);
        EXPECT_EQ(curve[1], 255);
        EXPECT_EQ(curve[255], 255);
    }
}

TEST(ColorTransfer, NeutralPageTurnsWhiteIntoNoInkAndBlackIntoK)
{
    auto dc = pageWith();
    SelectColorTransfer(*dc, 5);
    ASSERT_EQ(dc->pfnColorTransfer, &ColorTransferPlain);
    // The fourth source bytes, 0xFF and 2, do not show in the result: the fourth output byte is K,
    // taken from the three colours alone.
    const uint8_t src[8] = {255, 255, 255, 0xFF, 0, 0, 0, 2};
    uint8_t dst[8];
    dc->pfnColorTransfer(dc.get(), src, dst, 2, 1);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 255}));
}

TEST(ColorTransfer, ColourPixelsGetFullUnderColourRemoval)
{
    auto dc = pageWith();
    const uint8_t src[4] = {200, 100, 50, 0};
    uint8_t dst[4];
    ColorTransferPlain(dc.get(), src, dst, 1, 1);
    // C, M, Y = 55, 155, 205; K = 55.
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{0, 100, 150, 55}));
}

TEST(ColorTransfer, EveryPixelOfARandomBandGetsItsInksLessTheirBlack)
{
    auto dc = pageWith();
    std::mt19937 rng(3);
    // Widths around the four pixels a vector step takes, and a wide band with a tail.
    for (uint16_t width : {1, 3, 4, 5, 8, 333}) {
        // Rows follow each other without padding, so the three rows can be checked as one run of
        // pixels.
        const size_t pixels = size_t{width} * 3;
        std::vector<uint8_t> src(4 * pixels), dst(src.size());
        for (auto& v : src) v = static_cast<uint8_t>(rng());
        ColorTransferPlain(dc.get(), src.data(), dst.data(), width, 3);
        for (size_t n = 0; n < pixels; ++n) {
            // A plain scalar calculation serves as the reference, so a fault in a vector step or
            // in its tail shows up at the exact pixel.
            const uint8_t c = 255 - src[4 * n], m = 255 - src[4 * n + 1], y = 255 - src[4 * n + 2];
            const uint8_t k = std::min({c, m, y});
            ASSERT_EQ(std::vector<uint8_t>(dst.begin() + 4 * n, dst.begin() + 4 * n + 4),
                      (std::vector<uint8_t>{uint8_t(c - k), uint8_t(m - k), uint8_t(y - k), k}))
                << "width " << width << ", pixel " << n;
        }
    }
}

TEST(ColorTransfer, BlackOnlyNeutralGivesKOfTheInverseGrey)
{
    auto dc = pageWith(50, 1, true);
    for (int i = 0; i < 256; ++i) {
        // A neutral pixel has grey i, and all four output bytes carry 255 - i, not just K. Both
        // routines must agree because the page has every adjustment at 50.
        const uint8_t src[4] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        for (auto fn : {&ColorTransferPlain, &ColorTransferAdjusted}) {
            uint8_t dst[4];
            fn(dc.get(), src, dst, 1, 1);
            ASSERT_EQ(std::vector<uint8_t>(dst, dst + 4), std::vector<uint8_t>(4, uint8_t(255 - i))) << i;
        }
    }
}

TEST(SelectColorTransfer, ModeAndAdjustmentsChooseTheRoutine)
{
    struct Case {
        uint16_t mode, saturation;
        int brightness;
        ColorTransferFn expected;
    };
    // Mode 1 takes the adjusted routine once saturation or brightness leaves 50. Mode 0 stays
    // plain although both are changed, and mode 2 is adjusted although both are neutral.
    for (Case c : {Case{1, 50, 50, ColorTransferPlain}, Case{1, 60, 50, ColorTransferAdjusted},
                   Case{1, 50, 70, ColorTransferAdjusted}, Case{0, 60, 70, ColorTransferPlain},
                   Case{2, 50, 50, ColorTransferAdjusted}}) {
        auto dc = pageWith(c.saturation, c.mode);
        FreeCache freeing{*dc};
        SetColorAdjust(*dc, 50, 50, 50, c.brightness, 50);
        // Starting from the adjusted routine means that a plain result must have been written by
        // SelectColorTransfer.
        dc->pfnColorTransfer = ColorTransferAdjusted;  // what the page set-up leaves
        SelectColorTransfer(*dc, 5);
        EXPECT_EQ(dc->pfnColorTransfer, c.expected) << c.mode << " " << c.saturation << " " << c.brightness;
    }
}

TEST(ColorCache, SaturationFiftyAllocatesNothing)
{
    // pageWith still asks for the cache here, yet both pointers stay null, which is why tests at
    // saturation 50 can do without FreeCache.
    auto dc = pageWith(50);
    EXPECT_EQ(dc->pCacheBuckets, nullptr);
    EXPECT_EQ(dc->pCacheEntries, nullptr);
}

TEST(ColorCache, GreyPixelsPassUnchanged)
{
    auto dc = pageWith(80);
    FreeCache freeing{*dc};
    uint8_t a = 90, b = 90, c = 90;
    ColorCacheLookup(*dc, a, b, c);
    EXPECT_EQ(std::tuple(a, b, c), std::tuple(90, 90, 90));
}

TEST(ColorCache, ThreeThousandColoursKeep2047EntriesAndAnswerAsTheBoost)
{
    auto dc = pageWith(80);
    FreeCache freeing{*dc};
    std::vector<std::array<uint8_t, 3>> colours;
    // Colours 2816 to 2999 repeat the first 184, since 2816 is 11 × 256 and all three bytes wrap
    // together. The 2816 distinct ones still exceed the 2047 entries, so reuse is forced.
    for (int n = 0; n < 3000; ++n)
        colours.push_back({uint8_t(n * 7), uint8_t(n * 13 + 1), uint8_t(n / 11)});
    // An ASSERT in here leaves only the lambda, not the test, so the checks after the call still
    // run.
    auto lookupAll = [&] {
        for (const auto& c : colours) {
            uint8_t k0 = c[0], k1 = c[1], k2 = c[2];
            uint8_t e0 = k0, e1 = k1, e2 = k2;
            BoostSaturation(80, e0, e1, e2);
            // The lookup replaces the three channels in place and also returns the third, so the
            // expected values are computed from copies taken beforehand.
            uint8_t third = ColorCacheLookup(*dc, k0, k1, k2);
            ASSERT_EQ(std::tuple(k0, k1, k2), std::tuple(e0, e1, e2));
            ASSERT_EQ(third, e2);
        }
    };
    lookupAll();
    EXPECT_EQ(dc->nCacheCount, 2047u);
    EXPECT_NE(dc->nCacheNext, 0u) << "no entry was taken from another bucket";
    lookupAll();  // again, hits and in-place reuse mixed
    // Every live entry sits in exactly one chain, and no chain loops.
    std::set<int32_t> seen;
    // A negative index ends a chain. An entry met twice fails the insert and ends the test, so
    // even a looping chain cannot hang it.
    for (int h = 0; h < kCacheBuckets; ++h)
        for (int32_t i = dc->pCacheBuckets[h]; i >= 0; i = dc->pCacheEntries[i].next) {
            ASSERT_TRUE(seen.insert(i).second) << "entry " << i << " linked twice";
            ASSERT_LT(i, kCacheLive);
        }
    // Together with the checks above, this shows that reuse neither loses an entry nor leaves one
    // unreachable.
    EXPECT_EQ(seen.size(), 2047u);
}

TEST(ColorCache, AFullCacheReusesTheLastEntryOfANonEmptyBucketInPlace)
{
    auto dc = pageWith(80);
    FreeCache freeing{*dc};
    for (int n = 0; n < 2047; ++n) {
        // These are made anew each round because the lookup overwrites them with the boosted
        // colour.
        uint8_t a = uint8_t(n), b = uint8_t(n >> 8), c = 200;
        ColorCacheLookup(*dc, a, b, c);
    }
    ASSERT_EQ(dc->nCacheCount, 2047u);
    // (0, 0, 201) shares the bucket of (0, 0, 200)'s neighbour key and is not cached yet.
    uint8_t a = 0, b = 0, c = 201;
    // This repeats the cache's bucket hash, so the two must change together. The new colour gives
    // 201, and so does the fill colour for n = 16, (16, 0, 200): 4096 + 1 + 0 + 200 = 4297, masked
    // to 201.
    int h = ((a << 8) + (a >> 4) + (b << 4) + c) & 0xFFF;
    ASSERT_GE(dc->pCacheBuckets[h], 0);
    // The end of the chain is found before the lookup, as that is the entry the lookup is to
    // overwrite.
    int last = dc->pCacheBuckets[h];
    while (dc->pCacheEntries[last].next >= 0) last = dc->pCacheEntries[last].next;
    uint32_t next = dc->nCacheNext;
    ColorCacheLookup(*dc, a, b, c);
    // The key is the colour as asked for, not the boosted one, so it is compared with literals; a,
    // b and c have changed by now. nCacheNext must stand still because no other bucket had to give
    // up an entry.
    EXPECT_EQ(dc->pCacheEntries[last].key, (std::array<uint8_t, 3>{0, 0, 201}));
    EXPECT_EQ(dc->nCacheNext, next);
}

TEST(ColorCache, FailedAllocationLeavesTheCacheOff)
{
    auto dc = std::make_unique<SorterDC>();
    // Set by hand, because pageWith would already have built the cache before the fault is armed.
    dc->bCacheOn = 1;
    // The second allocation fails after the first has succeeded, so the buckets checked below must
    // have been given back, not just left unset.
    ps::memory::failNthAllocation(ps::memory::AllocKind::Any, 2);
    EXPECT_EQ(ColorCacheControl(*dc, 1, 70), 0u);
    ps::memory::clearAllocationFaults();
    EXPECT_EQ(dc->bCacheOn, 0u);
    EXPECT_EQ(dc->pCacheBuckets, nullptr);
    EXPECT_TRUE(dc->hCacheBuckets.empty());
}

TEST(EnhanceRed, SubstitutesTheExactColourOnly)
{
    auto dc = std::make_unique<SorterDC>();
    dc->wBandWidth = 2;
    dc->wBandHeight = 1;
    meta::JobInfo::dwRedTarget::write(dc->JobInfo.data(), 0x0000FF);
    // The low byte is the first channel: 0x1020E0 is written as E0, 20, 10. The pixel's fourth
    // byte stays 2, and the second pixel, one step off at 0xFE, is left alone.
    meta::JobInfo::dwRedValue3::write(dc->JobInfo.data(), 0x1020E0);
    uint8_t band[8] = {0xFF, 0, 0, 2, 0xFE, 0, 0, 2};
    EXPECT_EQ(EnhanceRed(dc.get(), band), 1u);
    EXPECT_EQ(std::vector<uint8_t>(band, band + 8), (std::vector<uint8_t>{0xE0, 0x20, 0x10, 2, 0xFE, 0, 0, 2}));
    EXPECT_EQ(EnhanceRed(nullptr, band), 0u);
}

TEST(MarkTestPageEdges, NarrowBandsStayInBounds)
{
    auto dc = std::make_unique<SorterDC>();
    dc->wBandWidth = 1664;
    dc->wBandHeight = 3;
    std::vector<uint32_t> band(1664 * 3, 0xFFFFFFFF);
    // The vector holds exactly three rows, and one pixel further right is already the start of row
    // 2, so a mark written past the edge would land in the wrong row.
    band[1 * 1664 + 1663] = 0x02000000;  // a black pixel on the band's right edge
    MarkTestPageEdges(*dc, reinterpret_cast<uint8_t*>(band.data()));
    // Kernel A's middle row marks the neighbours left of it; B's and C's column marks above and below.
    EXPECT_EQ(band[1 * 1664 + 1662], 0x01000000u);
    EXPECT_EQ(band[0 * 1664 + 1663], 0x01000000u);
    // A pixel 63 columns to the left must stay white, which limits how far the marks may spread.
    EXPECT_EQ(band[1 * 1664 + 1600], 0xFFFFFFFFu);
}

}  // namespace
}  // namespace render
