// Screening through the whole call and through HalftoneBand: seamless bands, levels, packing, the
// screen choice by tag, the fast paths against the plain rule, and the calibration copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "band_call.h"
#include "choose_screen.h"
#include "halftone_band.h"
#include "halftone_cases.h"

namespace cms::test {
namespace {

// A page area of random colours with tags 0, 1 and 2, cut into bands by its caller.
struct Page {
    // Four bytes per pixel, red, green, blue and tag, with rows following one another without
    // padding.
    int width, height;
    std::vector<std::uint8_t> pixels;
    Page(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h * 4)
    {
        // The fixed seed gives the same page in each run, so a reported position can be looked at
        // again.
        std::mt19937 random(11);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            // One 32-bit draw makes one pixel: the three low bytes are the colours and the top
            // byte modulo 3 is the tag, so a top byte of 5 gives tag 2.
            std::uint32_t bits = random();
            pixels[i] = std::uint8_t(bits), pixels[i + 1] = std::uint8_t(bits >> 8);
            pixels[i + 2] = std::uint8_t(bits >> 16), pixels[i + 3] = std::uint8_t((bits >> 24) % 3);
        }
    }
    // The planes of the band at (left, top) of the area, page origin (x0, y0).
    BandCall band(int left, int top, int w, int h, int x0, int y0) const
    {
        // The band is told its place on the page, not in the area: with an origin of (40, 13), the
        // right half starts at column 104 and the bottom half at row 29. Without that offset each
        // band would start its screens afresh.
        BandCall call(w, h, x0 + left, y0 + top);
        // Rows are copied one at a time because a page row can be longer than a band row.
        for (int r = 0; r < h; ++r)
            std::copy_n(&pixels[(std::size_t(top + r) * width + left) * 4], w * 4, call.pixel(0, r));
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value.
        EXPECT_EQ(call.run(module().main), 0);
        return call;
    }
};

TEST(HalftoneBand, BandsThatMeetOnThePageContinueEveryScreen)
{
    const int w = 64, h = 16, x0 = 40, y0 = 13;
    Page page(2 * w, 2 * h);
    BandCall whole = page.band(0, 0, 2 * w, 2 * h, x0, y0);
    BandCall top = page.band(0, 0, 2 * w, h, x0, y0), bottom = page.band(0, h, 2 * w, h, x0, y0);
    BandCall left = page.band(0, 0, w, 2 * h, x0, y0), right = page.band(w, 0, w, 2 * h, x0, y0);
    for (int p = 0; p < 4; ++p)
        for (int r = 0; r < 2 * h; ++r)
            for (int c = 0; c < 2 * w; ++c) {
                // Positions are those of the whole area, so the half bands are read at shifted
                // ones: row 20 of the whole is row 4 of the bottom band.
                int expected = whole.level(p, c, r);
                ASSERT_EQ((r < h ? top.level(p, c, r) : bottom.level(p, c, r - h)), expected) << p << ' ' << c << ' ' << r;
                ASSERT_EQ((c < w ? left.level(p, c, r) : right.level(p, c - w, r)), expected) << p << ' ' << c << ' ' << r;
            }
}

TEST(HalftoneBand, BlackPrintsEveryLevelOfKAndWhiteNothing)
{
    for (std::uint8_t exponent : {0, 1}) {
        SCOPED_TRACE(int(exponent));
        BandCall black(64, 8);
        black.setBits(exponent);
        black.fill(0, 0, 0, 1);  // text black: K alone
        ASSERT_EQ(black.run(module().main), 0);
        // The output starts out filled with 0xA5, so zeros here were written by the call and are
        // not left over.
        for (int p = 0; p < 3; ++p) EXPECT_EQ(black.plane(p), std::vector<std::uint8_t>(black.plane(p).size(), 0));
        // A byte of 0xFF is the highest level in each pixel at both depths, eight ones or four
        // threes.
        EXPECT_EQ(black.plane(3), std::vector<std::uint8_t>(black.plane(3).size(), 0xFF));

        BandCall white(64, 8);
        white.setBits(exponent);
        white.fill(255, 255, 255, 1);
        ASSERT_EQ(white.run(module().main), 0);
        EXPECT_EQ(white.output, std::vector<std::uint8_t>(white.output.size(), 0));
    }
}

// Screens a work plane of chosen values and compares each packed pixel with the count rule.
struct ScreenCase {
    // The job points into tags, so tags may be written after construction but not resized.
    BandJob job{};
    WorkPlanes planes;
    std::vector<std::uint8_t> tags;  // 4-byte source pixels, only the tags matter here
    ScreenCase(int width, int height, int x, int y, std::uint8_t bitsExponent)
    {
        tags.assign(std::size_t(width) * height * 4, 0);
        job.source = tags.data();
        job.sourceStride = std::size_t(width) * 4;
        job.fourBytePixels = true;
        job.kind = SourceKind::Colour;
        job.x = std::uint16_t(x), job.y = std::uint16_t(y);
        job.width = std::uint16_t(width), job.height = std::uint16_t(height);
        job.planes = 4;
        job.bitsExponent = bitsExponent;
        // The job is filled in first, because the row size is asked of it. The planes get no
        // values here; each test writes its own before screening.
        EXPECT_EQ(planes.allocate(4, height, job.workRowBytes()), 0);
    }
};

TEST(HalftoneBand, PacksTwoBitLevelsFourToAByteFirstPixelHighest)
{
    const int width = 32, height = 4, x = 100, y = 200;
    ScreenCase sc(width, height, x, y, 1);
    std::mt19937 random(3);
    std::vector<std::uint8_t> values(std::size_t(width) * height);
    for (auto& v : values) v = std::uint8_t(random());
    // The planes hold equal values, so they can differ in the output through their screens alone.
    // Copying in one run relies on work rows lying exactly width bytes apart.
    for (int p = 0; p < 4; ++p) std::copy(values.begin(), values.end(), sc.planes.plane(p));
    const std::size_t lineBytes = width / 4;
    std::vector<std::uint8_t> out(4 * height * lineBytes);
    HalftoneBand(sc.job, sc.planes, out.data(), lineBytes);
    for (int p = 0; p < 4; ++p) {
        // Tag 0, because the case leaves its tags zeroed.
        tables::Screen s = ChooseScreen(true, p, 600, 2, 0);
        for (int r = 0; r < height; ++r)
            for (std::size_t byte = 0; byte < lineBytes; ++byte) {
                // Each level pushes the earlier ones up two bits: levels 3, 0, 1, 2 give binary
                // 11000110, or 0xC6.
                unsigned packed = 0;
                for (int k = 0; k < 4; ++k) {
                    int c = int(byte) * 4 + k;
                    packed = (packed << 2) | unsigned(referenceLevel(s, x + c, y + r, values[r * width + c]));
                }
                // Planes follow one another, height lines each: plane 1, row 2, byte 3 is at (4 +
                // 2) * 8 + 3 = 51.
                ASSERT_EQ(out[(p * height + r) * lineBytes + byte], packed) << "plane " << p << " row " << r;
            }
    }
    EXPECT_EQ(sc.planes.plane(0), nullptr);  // released once screened
}

TEST(HalftoneBand, GlyphsAndLinesTakeDifferentScreensAt600DpiTwoBits)
{
    for (int p = 0; p < 4; ++p) {
        tables::Screen line = ChooseScreen(true, p, 600, 2, 1), glyph = ChooseScreen(true, p, 600, 2, 2);
        EXPECT_NE(line.thresholds, glyph.thresholds) << "plane " << p;
        // Comparing the pointers asks whether both tags share one table, not whether two tables
        // hold equal values.
        EXPECT_EQ(line.thresholds, ChooseScreen(true, p, 600, 2, 0).thresholds);
    }
    // A mid tone over a glyph and over a line, side by side on the same row.
    const int width = 64, height = 8;
    ScreenCase sc(width, height, 0, 0, 1);
    // The tag changes at column 32, in the middle of each row, so one row has to switch screens.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) sc.tags[4 * (r * width + c) + 3] = c < width / 2 ? 1 : 2;
    for (int p = 0; p < 4; ++p) std::fill_n(sc.planes.plane(p), width * height, std::uint8_t(100));
    std::vector<std::uint8_t> out(4 * height * 16);
    HalftoneBand(sc.job, sc.planes, out.data(), 16);
    for (int p = 0; p < 4; ++p)
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                tables::Screen s = ChooseScreen(true, p, 600, 2, c < width / 2 ? 1 : 2);
                // Column 5 is the second pixel of byte 1, so its level is shifted down by 6 - 2 =
                // 4.
                int level = (out[(p * height + r) * 16 + c / 4] >> (6 - 2 * (c % 4))) & 3;
                ASSERT_EQ(level, referenceLevel(s, c, r, 100)) << p << ' ' << c << ' ' << r;
            }
}

TEST(HalftoneBand, EveryChunkAndRowMatchesThePlainRuleByteForByte)
{
    // An empty string means no difference. EXPECT lets the remaining cases run after one fails.
    for (const ScreeningCase& sc : kScreeningCases) EXPECT_EQ(differenceFromPlainRule(sc), "") << sc.name;
}

TEST(ChooseScreen, FollowsTheTableAndHasNoScreenForOtherDepths)
{
    EXPECT_EQ(ChooseScreen(true, 0, 600, 2, 3).thresholds, tables::screenC2B.thresholds);
    EXPECT_EQ(ChooseScreen(true, 1, 600, 2, 3).thresholds, tables::screenM2A.thresholds);
    EXPECT_EQ(ChooseScreen(true, 2, 1200, 2, 0).thresholds, tables::screenY2B.thresholds);
    EXPECT_EQ(ChooseScreen(true, 3, 1200, 1, 2).thresholds, tables::screenK1.thresholds);
    EXPECT_EQ(ChooseScreen(false, 3, 600, 2, 2).thresholds, tables::screenK2A.thresholds);
    EXPECT_EQ(ChooseScreen(false, 3, 1200, 2, 0).thresholds, tables::screenK2B.thresholds);
    // One wrong argument at a time: a depth of 4 bits, a plane 4, a resolution of 300.
    for (auto none : {ChooseScreen(true, 0, 600, 4, 0), ChooseScreen(true, 4, 600, 2, 0), ChooseScreen(true, 0, 300, 2, 0)}) {
        // A caller has to check for this result before screening, since referenceLevel takes
        // positions modulo size.
        EXPECT_EQ(none.bits, 0);
        EXPECT_EQ(none.size, 0);
    }
}

TEST(Calibration, AnInvalidSetKeepsThePreviousValidSetForThisAndLaterCalls)
{
    // A valid set that prints every non-zero K value as full K.
    BandCall heavy(64, 8);
    heavy.fill(200, 200, 200, 1);
    // K's curve is the fourth, from 3 * 256 = 768 on. Entry 0 keeps its 0.
    for (int v = 1; v < 256; ++v) heavy.curves[768 + v] = 0xFF;
    ASSERT_EQ(heavy.run(module().main), 0);
    EXPECT_EQ(heavy.plane(3), std::vector<std::uint8_t>(heavy.plane(3).size(), 0xFF));

    // The second round shows that the rejected set of the first did not replace the stored one.
    for (int call = 0; call < 2; ++call) {
        BandCall broken(64, 8);
        broken.fill(200, 200, 200, 1);
        // The rest of this set is the identity, so a K plane equal to heavy's can't come from
        // these curves. Changing the last K entry from 0xFF to 0xFE is what makes the set invalid.
        broken.curves[768 + 255] = 0xFE;
        std::string log = debugOutputOf([&] { EXPECT_EQ(broken.run(module().main), 0); });
        EXPECT_NE(log.find("cms: invalid ht calibration lut, default setting!\n"), std::string::npos);
        EXPECT_EQ(broken.plane(3), heavy.plane(3)) << "call " << call;
    }

    // The module is loaded once per process and keeps its curves between calls, so this valid
    // identity set also stops the heavy one from reaching later tests.
    BandCall restore(64, 8);
    restore.fill(200, 200, 200, 1);
    ASSERT_EQ(restore.run(module().main), 0);
    EXPECT_NE(restore.plane(3), heavy.plane(3));
}

}  // namespace
}  // namespace cms::test
