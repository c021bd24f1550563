// Gray to black and white: threshold against OpenCV, halftone strips and resolutions, in-place
// conversion as the scanner library does it, and the previews.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "base/debug.h"
#include "imgtuner_api.h"
#include "test_raster.h"

namespace {

int32_t threshold(Raster& src, Raster& dst, int t)
{
    return imgTuner().ChangeThreshold(src.img, src.data(), dst.img, dst.data(), t);
}
int32_t halftone(Raster& src, Raster& dst, int matrix = 0)
{
    return imgTuner().ChangeHalftone(src.img, src.data(), dst.img, dst.data(), matrix);
}

// The target of a 1-bit conversion of `src`, filled with `fill`.
Raster bilevelFor(const Raster& src, uint8_t fill = 0) { return Raster(src.img.iWidth, src.img.iHeight, 1, 0, fill); }

}  // namespace

TEST(ImgTunerThreshold, MatchesOpenCvBinaryThreshold)
{
    Raster src = Raster::random(203, 41, 8, 11, 208);  // odd width, padded rows
    // These values stay within 1..255; the ends 0 and 256 have their own test below.
    for (int t : {1, 72, 128, 200, 255}) {
        Raster dst = bilevelFor(src);
        ASSERT_EQ(threshold(src, dst, t), 0);
        cv::Mat want;
        // OpenCV's binary threshold turns a pixel white only when it is strictly above the limit,
        // while ChangeThreshold counts a pixel equal to t as white. Passing t - 1 lines the two
        // up: for t = 128 both make 128 white and 127 black.
        cv::threshold(src.mat(), want, t - 1, 255, cv::THRESH_BINARY);
        EXPECT_TRUE(sameBytes(unpackBits(dst), want)) << "threshold " << t;
    }
}

TEST(ImgTunerThreshold, ZeroIsAllWhiteAnd256AllBlack)
{
    Raster src = Raster::random(37, 5, 8, 3);
    // The fill 0x55 alternates clear and set bits, so an all-white result shows that clear bits
    // really were set.
    Raster dst = bilevelFor(src, 0x55);
    ASSERT_EQ(threshold(src, dst, 0), 0);
    EXPECT_EQ(cv::countNonZero(unpackBits(dst)), 37 * 5);
    // The target is reused while it is still all white, so a count of 0 proves that black pixels
    // clear their bits and are not merely skipped.
    ASSERT_EQ(threshold(src, dst, 256), 0);
    EXPECT_EQ(cv::countNonZero(unpackBits(dst)), 0);
}

TEST(ImgTunerThreshold, KeepsTheBitsAfterTheLastPixel)
{
    Raster src(5, 2, 8, 0, 255);
    // Five pixels take the top five bits of the single row byte. All white gives 0xF8, and the
    // fill 0x03 in the low bits must survive, so the byte reads 0xF8 | 0x03 = 0xFB.
    Raster dst = bilevelFor(src, 0x03);
    ASSERT_EQ(threshold(src, dst, 128), 0);
    EXPECT_EQ(dst.row(0)[0], 0xFB);
    EXPECT_EQ(dst.row(1)[0], 0xFB);
}

TEST(ImgTunerBilevel, InPlaceEqualsSeparateBuffers)
{
    // The scanner library converts into the gray buffer itself, packed rows from its start.
    for (int width : {1, 7, 8, 9, 1001}) {
        // The width doubles as the random seed, and three padding bytes per row make the gray
        // stride differ from the pixel count.
        const Raster page = Raster::random(width, 23, 8, width, width + 3);
        for (int kind = 0; kind < 2; ++kind) {
            Raster src = page, separate = bilevelFor(page);
            Raster inPlace = page;
            // Only the header of this temporary raster is kept. It describes the 1-bit rows that
            // are written over the start of the gray buffer.
            ST_IMG packed = bilevelFor(page).img;
            const auto run = [&](ST_IMG s, uint8_t* sp, ST_IMG d, uint8_t* dp) {
                return kind == 0 ? imgTuner().ChangeThreshold(s, sp, d, dp, 130) : imgTuner().ChangeHalftone(s, sp, d, dp, 0);
            };
            ASSERT_EQ(run(src.img, src.data(), separate.img, separate.data()), 0);
            ASSERT_EQ(run(inPlace.img, inPlace.data(), packed, inPlace.data()), 0);
            Raster result = bilevelFor(page);
            // The 1-bit result occupies just the front of the gray buffer, so that many bytes are
            // moved into a raster with matching geometry. The comparison then goes through
            // unpackBits because bits after the last pixel may still hold old gray data.
            std::copy_n(inPlace.bytes.begin(), result.bytes.size(), result.bytes.begin());
            EXPECT_TRUE(sameBytes(unpackBits(result), unpackBits(separate))) << "width " << width << ", kind " << kind;
        }
    }
}

TEST(ImgTunerHalftone, StripsOfAPageJoinWithoutSeams)
{
    for (int dpi : {200, 300}) {
        Raster page = Raster::random(150, 300, 8, 21);
        page.img.iResolution = dpi;
        Raster whole = bilevelFor(page);
        ASSERT_EQ(halftone(page, whole), 0);

        Raster strips = bilevelFor(page);
        for (auto [first, last] : {std::pair{0, 76}, {77, 210}, {211, 299}}) {
            ST_IMG s = page.img, d = strips.img;
            s.iHeight = d.iHeight = last - first + 1;
            // The source's start line tells the halftone where the strip lies on the page, so its
            // pattern continues from the strip before; the target header keeps its own value.
            s.iStartLine = first;
            ASSERT_EQ(imgTuner().ChangeHalftone(s, page.row(first), d, strips.row(first), 0), 0);
        }
        EXPECT_EQ(strips.bytes, whole.bytes) << dpi << " dpi";
    }
}

TEST(ImgTunerHalftone, BelowThreeHundredDpiTheToneTableDecidesTheEnds)
{
    for (int gray : {0, 38, 230, 255}) {
        Raster page(128, 128, 8, 0, static_cast<uint8_t>(gray));
        page.img.iResolution = 200;
        Raster dst = bilevelFor(page);
        ASSERT_EQ(halftone(page, dst), 0);
        // A flat page must come out solid: 0 and 38 give no white pixel, 230 and 255 give all
        // 16384.
        EXPECT_EQ(cv::countNonZero(unpackBits(dst)), gray <= 38 ? 0 : 128 * 128) << "gray " << gray;
    }
    // The same dark gray at 300 dpi is a sparse pattern, not solid black.
    Raster page(128, 128, 8, 0, 38);
    // The resolution is left at the raster's default here, unlike in the loop above, which sets
    // 200.
    Raster dst = bilevelFor(page);
    ASSERT_EQ(halftone(page, dst), 0);
    EXPECT_GT(cv::countNonZero(unpackBits(dst)), 0);
}

TEST(ImgTunerHalftone, LogsTheSourceResolution)
{
    Raster page(16, 2, 8);
    page.img.iResolution = 600;
    Raster dst = bilevelFor(page);
    // Emptied first so that the text found below can only come from this call.
    ps::debug::clear();
    ASSERT_EQ(halftone(page, dst), 0);
    EXPECT_NE(ps::debug::contents().find("ChangeHalftone(): st_SrcImg.iResolution = 600"), std::string::npos);
}

TEST(ImgTunerBilevel, RefusesWrongDepthsAndShortRowsWithoutWriting)
{
    struct Case {
        const char* what;
        int srcBits, dstBits, dstLineBytes;
    };
    // Each case breaks one rule and keeps the others. Twenty 1-bit pixels need (20 + 7) / 8 = 3
    // bytes, so the 24-bit source case has a long enough target row, and the last case with 2
    // bytes fails on length alone.
    const Case cases[] = {
        {"8-bit target", 8, 8, 20},
        {"24-bit source", 24, 1, 3},
        {"target row one byte short for 20 pixels", 8, 1, 2},
    };
    for (const Case& c : cases)
        for (int kind = 0; kind < 2; ++kind) {
            Raster src = Raster::random(20, 4, c.srcBits, 1);
            Raster dst(20, 4, c.dstBits, c.dstLineBytes, 0x5A);
            const auto before = dst.bytes;
            const int32_t got = kind == 0 ? threshold(src, dst, 128) : halftone(src, dst);
            EXPECT_EQ(got, 1) << c.what;
            EXPECT_EQ(dst.bytes, before) << c.what;
        }
    Raster src(8, 1, 8), dst(8, 1, 1);
    // One call lacks the source pixels and the other the target pixels, with headers that are
    // otherwise usable.
    EXPECT_EQ(imgTuner().ChangeThreshold(src.img, nullptr, dst.img, dst.data(), 1), 1);
    EXPECT_EQ(imgTuner().ChangeHalftone(src.img, src.data(), dst.img, nullptr, 0), 1);
}

TEST(ImgTunerPreview, ShowsWhatTheBilevelModesWillGive)
{
    Raster colour = Raster::random(130, 9, 24, 4);
    cv::Mat planes[3];
    // The split copies the channels out, so planes keeps the original values; each preview below
    // then overwrites its own copy of colour.
    cv::split(colour.mat(), planes);

    Raster gray = colour;
    ASSERT_EQ(imgTuner().ChangeToGray_Preview(gray.img, gray.data()), 0);
    // The gray preview is expected to repeat byte 1 of each pixel in all three bytes, not a
    // weighted mix.
    cv::Mat greens[3] = {planes[1], planes[1], planes[1]}, wantGray;
    cv::merge(greens, 3, wantGray);
    EXPECT_TRUE(sameBytes(gray.mat(), wantGray));

    Raster thresholded = colour;
    ASSERT_EQ(imgTuner().Theashold_Preview(thresholded.img, thresholded.data(), 100), 0);
    cv::Mat bw;
    // The threshold preview judges byte 0 alone; the limit is 99 because OpenCV compares strictly,
    // as in the threshold test above.
    cv::threshold(planes[0], bw, 99, 255, cv::THRESH_BINARY);
    cv::Mat bws[3] = {bw, bw, bw}, wantBw;
    cv::merge(bws, 3, wantBw);
    EXPECT_TRUE(sameBytes(thresholded.mat(), wantBw));

    // At 300 dpi the halftone preview screens byte 0 with the first matrix, like ChangeHalftone.
    Raster screened = colour;
    screened.img.iStartLine = 50;
    ASSERT_EQ(imgTuner().Halftone_Preview(screened.img, screened.data()), 0);
    Raster blue = Raster::fromMat(planes[0]);
    // fromMat builds a new header, so the start line has to be set again or the two patterns would
    // begin at different rows.
    blue.img.iStartLine = 50;
    Raster bits = bilevelFor(blue);
    ASSERT_EQ(halftone(blue, bits), 0);
    cv::Mat dots = unpackBits(bits), wantDots;
    cv::Mat all3[3] = {dots, dots, dots};
    cv::merge(all3, 3, wantDots);
    EXPECT_TRUE(sameBytes(screened.mat(), wantDots));

    // The previews work on colour rasters only, so 8-bit input must be refused with 1.
    Raster eight(4, 1, 8);
    EXPECT_EQ(imgTuner().ChangeToGray_Preview(eight.img, eight.data()), 1);
    EXPECT_EQ(imgTuner().Theashold_Preview(eight.img, eight.data(), 1), 1);
    EXPECT_EQ(imgTuner().Halftone_Preview(eight.img, eight.data()), 1);
}
