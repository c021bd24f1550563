// Descreen and fading correction: worked values and the in-place, per-channel behaviour.
#include <gtest/gtest.h>

#include "imgtuner_api.h"
#include "test_raster.h"

namespace {

// Runs one row through Descreen, its width derived from the byte count: six bytes at 8 bits make
// six pixels. EXPECT is used because gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::vector<uint8_t> descreened(int bits, std::vector<uint8_t> bytes)
{
    Raster r(static_cast<int>(bytes.size()) * 8 / bits, 1, bits);
    r.bytes = bytes;
    EXPECT_EQ(imgTuner().Descreen(r.img, r.data()), 0);
    return r.bytes;
}

// Corrects a single 24-bit pixel, so the vector must hold exactly three bytes.
std::vector<uint8_t> faded(int level, std::vector<uint8_t> pixel)
{
    Raster r(1, 1, 24);
    r.bytes = pixel;
    EXPECT_EQ(imgTuner().CorrectFading(r.img, r.data(), level), 0);
    return r.bytes;
}

using Bytes = std::vector<uint8_t>;

}  // namespace

TEST(ImgTunerFilters, WorkedValues)
{
    struct Case {
        const char* what;
        Bytes got, want;
    };
    // The helpers run while this array is built, before any comparison. The first descreen case
    // fits weights 1 2 3 2 1 over 9: (10 + 20 + 300 + 20 + 10) / 9 = 40, then (10 + 80 + 30 + 20 +
    // 10) / 9 = 16 truncated. Reading the original 100 as left tap would give 30 instead of 16.
    const Case cases[] = {
        // The second output reads the first: the filter runs in place, left to right.
        {"descreen smooths with already smoothed left taps", descreened(8, {10, 10, 100, 10, 10, 10}), {10, 10, 40, 16, 10, 10}},
        {"descreen leaves rows of four pixels", descreened(8, {0, 90, 200, 30}), {0, 90, 200, 30}},
        {"descreen of five pixels touches only the middle", descreened(8, {0, 0, 90, 0, 0}), {0, 0, 30, 0, 0}},
        {"fading level 2 spreads a dull red", faded(2, {120, 100, 100}), {124, 78, 78}},
        {"fading level 1", faded(1, {120, 100, 100}), {125, 91, 91}},
        {"fading level 3", faded(3, {120, 100, 100}), {122, 46, 46}},
        {"fading keeps gray", faded(3, {100, 100, 100}), {100, 100, 100}},
        {"fading keeps a saturated primary", faded(2, {255, 0, 0}), {255, 0, 0}},
        {"fading level 0 does nothing", faded(0, {120, 100, 100}), {120, 100, 100}},
        {"fading level 4 does nothing", faded(4, {120, 100, 100}), {120, 100, 100}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(ImgTunerFilters, ColourDescreenFiltersEachChannelAndStopsAtTheFirstByteOfPixelWidthMinus3)
{
    const int width = 57;
    Raster colour = Raster::random(width, 6, 24, 8);
    cv::Mat planes[3];
    cv::split(colour.mat(), planes);
    ASSERT_EQ(imgTuner().Descreen(colour.img, colour.data()), 0);
    cv::Mat got[3];
    cv::split(colour.mat(), got);
    for (int c = 0; c < 3; ++c) {
        Raster alone = Raster::fromMat(planes[c]);
        ASSERT_EQ(imgTuner().Descreen(alone.img, alone.data()), 0);
        cv::Mat want = alone.mat().clone();
        // A gray row is filtered up to pixel width - 3, but a colour row stops after byte 0 of
        // that pixel. With width 57 that is pixel 54, so the original column 54 is put back into
        // the expected planes for bytes 1 and 2.
        if (c > 0) planes[c].col(width - 3).copyTo(want.col(width - 3));  // bytes 1 and 2 of that pixel stay
        EXPECT_TRUE(sameBytes(got[c], want)) << "byte " << c;
    }
}

TEST(ImgTunerFilters, OtherDepthsAreLeftAloneAndShortRowsRefused)
{
    Raster bits = Raster::random(64, 2, 1, 1);
    const auto before = bits.bytes;
    // A depth the filter does not handle counts as success with nothing changed, unlike short rows
    // or null pixels, which return 1.
    EXPECT_EQ(imgTuner().Descreen(bits.img, bits.data()), 0);
    EXPECT_EQ(imgTuner().CorrectFading(bits.img, bits.data(), 2), 0);
    Raster gray = Raster::random(8, 2, 8, 1);
    const auto grayBefore = gray.bytes;
    EXPECT_EQ(imgTuner().CorrectFading(gray.img, gray.data(), 2), 0);
    EXPECT_EQ(bits.bytes, before);
    EXPECT_EQ(gray.bytes, grayBefore);

    // Eight 24-bit pixels need 24 bytes a row, so 23 is one too few.
    Raster shortRows = Raster::random(8, 2, 24, 1, 23);
    const auto shortBefore = shortRows.bytes;
    EXPECT_EQ(imgTuner().Descreen(shortRows.img, shortRows.data()), 1);
    EXPECT_EQ(imgTuner().CorrectFading(shortRows.img, shortRows.data(), 2), 1);
    EXPECT_EQ(shortRows.bytes, shortBefore);
    EXPECT_EQ(imgTuner().Descreen(gray.img, nullptr), 1);
    // With real pixels this gray raster returned 0 above, so the 1 here shows that null is refused
    // even at a depth the filter would leave alone.
    EXPECT_EQ(imgTuner().CorrectFading(gray.img, nullptr, 2), 1);
}
