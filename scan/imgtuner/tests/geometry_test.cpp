// Rotation and resizing against OpenCV, and the 1-bit rotation that only sets bits.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imgtuner_api.h"
#include "test_raster.h"

namespace {

// Compares the library's rotation and resizing with the same operation done by OpenCV, and checks
// which requests are refused. The rotation tests walk kTurns, build a target with rotatedTarget,
// call the library through rotate and set the result against cv::rotate. 1-bit rasters are
// unpacked to one byte per pixel first, because OpenCV has no packed format. Resizing is checked
// by hand on tiny rasters and within a tolerance on larger ones. Refused calls must return 1 and
// leave the target as it was.
struct Turn {
    int angle;
    int code;  // the same turn in OpenCV
};
// The library counts angles counter-clockwise, so its 90 pairs with OpenCV's counter-clockwise
// turn and its 270 with the clockwise one.
constexpr Turn kTurns[] = {{90, cv::ROTATE_90_COUNTERCLOCKWISE}, {180, cv::ROTATE_180}, {270, cv::ROTATE_90_CLOCKWISE}};

// The target has the size the turn produces, 97 x 150 for a quarter turn of 150 x 97, and the
// shortest rows for it, even when the source rows are padded.
Raster rotatedTarget(const Raster& src, int angle, uint8_t fill = 0)
{
    const bool quarter = angle != 180;
    return Raster(quarter ? src.img.iHeight : src.img.iWidth, quarter ? src.img.iWidth : src.img.iHeight, src.img.iBitCount,
                  0, fill);
}

int32_t rotate(int angle, Raster& src, Raster& dst)
{
    return imgTuner().RotationImg(angle, src.img, src.data(), dst.img, dst.data());
}

int32_t resize(Raster& src, Raster& dst) { return imgTuner().ChangeSize(src.img, src.data(), dst.img, dst.data()); }

}  // namespace

TEST(ImgTunerRotation, ByteDepthsMatchOpenCv)
{
    for (int bits : {8, 24, 32})
        for (auto [w, h] : {std::pair{150, 97}, {1, 1}, {65, 3}, {64, 128}}) {
            // Five spare bytes per row, filled with noise, make the source stride differ from the
            // target's. At 65 pixels and 24 bits a row is 195 + 5 = 200 bytes, so code that
            // derived the stride from the width would shear the picture.
            Raster src = Raster::random(w, h, bits, w * h, (w * bits + 7) / 8 + 5);
            for (const Turn& t : kTurns) {
                Raster dst = rotatedTarget(src, t.angle);
                ASSERT_EQ(rotate(t.angle, src, dst), 0);
                cv::Mat want;
                cv::rotate(src.mat(), want, t.code);
                EXPECT_TRUE(sameBytes(dst.mat(), want)) << bits << " bits, " << w << " x " << h << ", " << t.angle;
            }
        }
}

TEST(ImgTunerRotation, BilevelMatchesOpenCvAfterUnpacking)
{
    // Neither side is a multiple of 8: a 150-pixel row leaves 6 bits in its last byte and a
    // 97-pixel row leaves 1. Partly filled last bytes are thus tested in both directions.
    Raster src = Raster::random(150, 97, 1, 9);
    const cv::Mat pixels = unpackBits(src);
    for (const Turn& t : kTurns) {
        Raster dst = rotatedTarget(src, t.angle);
        ASSERT_EQ(rotate(t.angle, src, dst), 0);
        cv::Mat want;
        cv::rotate(pixels, want, t.code);
        EXPECT_TRUE(sameBytes(unpackBits(dst), want)) << t.angle;
    }
}

TEST(ImgTunerRotation, BilevelQuarterTurnsOnlyAddWhite)
{
    // Black source pixels write nothing: white already in the target stays.
    Raster src = Raster::random(40, 24, 1, 2);
    const cv::Mat pixels = unpackBits(src);
    for (const Turn& t : kTurns) {
        Raster dst = rotatedTarget(src, t.angle);
        Raster before = Raster::random(dst.img.iWidth, dst.img.iHeight, 1, 3);
        // Both rasters have the same size and minimal rows, so the bytes can be copied whole.
        // `before` keeps the old contents for the expected result.
        dst.bytes = before.bytes;
        ASSERT_EQ(rotate(t.angle, src, dst), 0);
        cv::Mat rotated, want;
        cv::rotate(pixels, rotated, t.code);
        if (t.angle == 180)
            want = rotated;  // a half turn sets and clears
        else
            cv::bitwise_or(unpackBits(before), rotated, want);
        EXPECT_TRUE(sameBytes(unpackBits(dst), want)) << t.angle;
    }
}

TEST(ImgTunerRotation, BilevelDropsPixelsThatFallOutsideASmallTarget)
{
    Raster src = Raster::random(40, 24, 1, 4);
    for (const Turn& t : kTurns) {
        Raster dst(10, 7, 1);  // far smaller than the turned page; writes must stay inside
        EXPECT_EQ(rotate(t.angle, src, dst), 0) << t.angle;
    }
}

TEST(ImgTunerRotation, RefusesWhatItCannotTurnWithoutWriting)
{
    struct Case {
        const char* what;
        int angle, srcBits, dstBits, dstWidth, dstHeight;
    };
    // The source is 4 x 6, so a quarter turn needs 6 x 4 and a half turn 4 x 6. The first four
    // cases have the quarter-turn size, which leaves the angle or the depth as the reason to
    // refuse; the last two get only the size wrong.
    const Case cases[] = {
        {"angle 0", 0, 8, 8, 6, 4},
        {"angle 45", 45, 8, 8, 6, 4},
        {"16 bits", 90, 16, 16, 6, 4},
        {"depths differ", 90, 8, 24, 6, 4},
        {"byte target not the turned size", 90, 8, 8, 4, 6},
        {"byte target too small for a half turn", 180, 24, 24, 3, 6},
    };
    for (const Case& c : cases) {
        Raster src = Raster::random(4, 6, c.srcBits, 5);
        Raster dst(c.dstWidth, c.dstHeight, c.dstBits, 0, 0x77);
        const auto before = dst.bytes;
        EXPECT_EQ(rotate(c.angle, src, dst), 1) << c.what;
        EXPECT_EQ(dst.bytes, before) << c.what;
    }
}

TEST(ImgTunerResize, SamplesAndAveragesAtExactFractions)
{
    Raster big(4, 4, 8);
    // Each value is ten times the pixel's index, so a result names the pixel it came from: 100 is
    // index 10, row 2, column 2.
    for (int i = 0; i < 16; ++i) big.data()[i] = static_cast<uint8_t>(10 * i);
    Raster small(2, 2, 8);
    ASSERT_EQ(resize(big, small), 0);
    EXPECT_EQ(small.bytes, (std::vector<uint8_t>{0, 20, 80, 100}));  // pixels 0 and 2 of rows 0 and 2

    Raster tiny(2, 2, 8);
    tiny.bytes = {10, 21, 30, 40};
    Raster grown(4, 4, 8);
    // The step is 2 / 4 = 0.5 source pixels, so target column 1 lands halfway between 10 and 21.
    ASSERT_EQ(resize(tiny, grown), 0);
    EXPECT_EQ(grown.row(0)[0], 10);
    EXPECT_EQ(grown.row(0)[1], 15);  // (10 + 21) / 2, truncated
}

TEST(ImgTunerResize, StaysCloseToOpenCvBilinear)
{
    // OpenCV quantises the fractions to 1/32 and rounds; the page arithmetic truncates in float.
    struct Case {
        int bits, sw, sh, dw, dh;
    };
    const Case cases[] = {{8, 97, 61, 150, 40}, {24, 640, 480, 427, 320}, {32, 50, 50, 173, 91}, {24, 300, 200, 300, 200}};
    for (const Case& c : cases) {
        Raster src = Raster::random(c.sw, c.sh, c.bits, c.sw, (c.sw * c.bits / 8) + 2);
        Raster dst(c.dw, c.dh, c.bits);
        ASSERT_EQ(resize(src, dst), 0);
        const double rx = double(c.sw) / c.dw, ry = double(c.sh) / c.dh;
        // Target x maps to source x * rx with no half-pixel shift. cv::resize aligns pixel centres
        // instead and would sample other places, hence warpAffine; the inverse-map flag says the
        // matrix already leads from target to source. Replicated borders cover samples past the
        // last pixel, such as 149 * 97 / 150 = 96.35 when the last column is 96.
        const cv::Mat map = (cv::Mat_<double>(2, 3) << rx, 0, 0, 0, ry, 0);
        cv::Mat want;
        cv::warpAffine(src.mat(), want, map, cv::Size(c.dw, c.dh), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        cv::Mat diff;
        cv::absdiff(dst.mat(), want, diff);
        EXPECT_LE(cv::norm(diff, cv::NORM_INF), 8) << c.sw << " x " << c.sh << " -> " << c.dw << " x " << c.dh;
        // reshape(1) lays the channels out as one, so the mean covers all of them and not just the
        // first.
        EXPECT_LT(cv::mean(diff.reshape(1))[0], 1.5) << c.sw << " x " << c.sh << " -> " << c.dw << " x " << c.dh;
    }
}

TEST(ImgTunerResize, RefusesBilevelAndMixedDepthsWithoutWriting)
{
    struct Case {
        const char* what;
        int srcBits, dstBits;
    };
    // The target is exactly half the source each way, so depth is the only thing to object to.
    for (const Case& c : {Case{"1 bit", 1, 1}, Case{"depths differ", 8, 24}, Case{"16 bits", 16, 16}}) {
        Raster src = Raster::random(16, 4, c.srcBits, 5);
        Raster dst(8, 2, c.dstBits, 0, 0x77);
        const auto before = dst.bytes;
        EXPECT_EQ(resize(src, dst), 1) << c.what;
        EXPECT_EQ(dst.bytes, before) << c.what;
    }
}
