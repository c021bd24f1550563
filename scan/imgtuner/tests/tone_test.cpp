// Tone curves: the worked values of every curve, the byte-order switch, and the lookup-table frame.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "imgtuner_api.h"
#include "test_raster.h"

namespace {

using Op = std::function<int32_t(ST_IMG, uint8_t*)>;
using Ramp = std::array<int, 256>;

// Zero in all four fields: no change for any channel.
constexpr ST_RGBVALUE kNone{0, 0, 0, 0};
// The first field applies to all channels; the later ones are per channel, with red second.
ST_RGBVALUE all(int v) { return {v, 0, 0, 0}; }

// An 8-bit row 0..255 through `op`: the curve it applies.
Ramp grayCurve(const Op& op)
{
    // Pixel i holds value i, so after the call position i holds what the curve makes of i, and one
    // row reads out the whole curve.
    Raster r(256, 1, 8);
    for (int i = 0; i < 256; ++i) r.data()[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(op(r.img, r.data()), 0);
    Ramp out{};
    for (int i = 0; i < 256; ++i) out[i] = r.data()[i];
    return out;
}

// A 24-bit row of gray pixels 0..255 through `op`: the curve applied to pixel byte `byte`.
Ramp colourCurve(const Op& op, int byte = 2)
{
    Raster r(256, 1, 24);
    // i / 3 gives the three bytes of pixel i / 3 the same value, so each channel's curve can be
    // read from its own byte position.
    for (int i = 0; i < 256 * 3; ++i) r.data()[i] = static_cast<uint8_t>(i / 3);
    EXPECT_EQ(op(r.img, r.data()), 0);
    Ramp out{};
    for (int i = 0; i < 256; ++i) out[i] = r.data()[i * 3 + byte];
    return out;
}

Op brightContrast(int bright, int contrast)
{
    // The settings are captured by value because the returned Op outlives this call.
    return [=](ST_IMG img, uint8_t* p) { return imgTuner().Change_BrightAndConsent(img, p, all(bright), all(contrast)); };
}
Op gamma(float g)
{
    return [=](ST_IMG img, uint8_t* p) { return imgTuner().ChangeGamma(img, p, g); };
}
Op fixedCurve(int kind)
{
    return [=](ST_IMG img, uint8_t* p) { return imgTuner().ColorCurse_Ajust(img, p, all(kind)); };
}

Ramp previewCurve(int bright, int contrast)
{
    std::array<uint8_t, 256> c{};
    // The library writes the 256 entries straight into the caller's table; no raster is involved.
    EXPECT_EQ(imgTuner().Curve_BrightAndConsent(bright, contrast, c.data()), 0);
    Ramp out{};
    for (int i = 0; i < 256; ++i) out[i] = c[i];
    return out;
}

struct Worked {
    std::string what;
    int got;
    int want;
};

class ImgTunerTone : public ::testing::Test {
protected:
    // The switches live in the library, which stays loaded between tests. TearDown runs even after
    // a failed assertion, so a test that stops halfway cannot leave its byte order to the next
    // one.
    void TearDown() override
    {
        imgTuner().SetRGBorder(0);
        imgTuner().SetGrayPreviewFlag(0);
    }
};

}  // namespace

TEST_F(ImgTunerTone, CurvesGiveTheirWorkedValues)
{
    const Ramp bright50 = grayCurve(brightContrast(50, 0));
    const Ramp brightMinus50 = grayCurve(brightContrast(-50, 0));
    const Ramp contrast50 = grayCurve(brightContrast(0, 50));
    const Ramp contrastMinus50 = grayCurve(brightContrast(0, -50));
    const Ramp raisedBoth = grayCurve(brightContrast(50, 50));
    const Ramp flattenedBrightened = grayCurve(brightContrast(50, -50));
    // Gamma 1.0 is not an identity: a base curve still applies, and it differs by depth. 128
    // becomes 149 in colour and 162 in gray.
    const Ramp colourBase = colourCurve(gamma(1.0f));
    const Ramp grayBase = grayCurve(gamma(1.0f));
    const Ramp colourGamma = colourCurve(gamma(2.2f));
    // The flag is on for this one measurement and off again before the remaining curves are taken.
    imgTuner().SetGrayPreviewFlag(1);
    const Ramp grayPreviewBase = colourCurve(gamma(1.0f), 0);
    imgTuner().SetGrayPreviewFlag(0);
    const Ramp lighten = grayCurve(fixedCurve(1)), darken = grayCurve(fixedCurve(2));
    const Ramp sCurve = grayCurve(fixedCurve(3)), negative = grayCurve(fixedCurve(4));
    const Ramp neutral = previewCurve(0, 0);
    int neutralChanged = 0;
    // Counts the entries that differ from their own index, which folds 256 checks into one row of
    // the table below.
    for (int i = 0; i < 256; ++i) neutralChanged += neutral[i] != i;

    // The combined cases pin the order of the steps. With contrast raised, 64 goes to 127 by
    // brightness and stays there; contrast first would have pulled it down to 11. With contrast
    // lowered, 0 goes to 63 by contrast and then to 126 by brightness. The gray base curve really
    // falls from 115 at 79 to 107 at 80, so it must not be assumed to rise throughout.
    const Worked cases[] = {
        {"brightness 50 at 0", bright50[0], 63},
        {"brightness 50 at 127", bright50[127], 190},
        {"brightness 50 at 192", bright50[192], 239},
        {"brightness -50 at 32", brightMinus50[32], 4},
        {"brightness -50 at 127", brightMinus50[127], 64},
        {"brightness -50 at 255", brightMinus50[255], 192},
        {"contrast -50 at 0", contrastMinus50[0], 63},
        {"contrast -50 at 255", contrastMinus50[255], 191},
        {"contrast 50 at 64", contrast50[64], 11},
        {"contrast 50 at 96", contrast50[96], 33},
        {"contrast 50 at 160", contrast50[160], 223},
        {"contrast 50 at 192", contrast50[192], 244},
        {"brightness 0 and contrast 0 change no entry", neutralChanged, 0},
        {"raised contrast comes after brightness (64 -> 127 -> 127)", raisedBoth[64], 127},
        {"lowered contrast comes before brightness (0 -> 63 -> 126)", flattenedBrightened[0], 126},
        {"colour base curve at 0", colourBase[0], 0},
        {"colour base curve at 10", colourBase[10], 14},
        {"colour base curve at 128", colourBase[128], 149},
        {"colour base curve at 200", colourBase[200], 232},
        {"colour base curve at 255", colourBase[255], 255},
        {"gray base curve at 10", grayBase[10], 17},
        {"gray base curve at 79", grayBase[79], 115},
        {"gray base curve steps down at 80", grayBase[80], 107},
        {"gray base curve at 128", grayBase[128], 162},
        {"gray base curve at 255", grayBase[255], 255},
        {"gray preview switch gives colour the gray curve", grayPreviewBase[128], 162},
        {"gamma 2.2 on the colour curve at 128", colourGamma[128], 200},
        {"lighten at 0", lighten[0], 0},
        {"lighten at 64", lighten[64], 162},
        {"lighten at 128", lighten[128], 212},
        {"lighten at 255", lighten[255], 251},
        {"darken at 0", darken[0], 2},
        {"darken at 64", darken[64], 47},
        {"darken at 128", darken[128], 104},
        {"darken at 255", darken[255], 255},
        {"S-curve at 64", sCurve[64], 20},
        {"S-curve at 128", sCurve[128], 137},
        {"S-curve at 200", sCurve[200], 247},
        {"negative at 0", negative[0], 255},
        {"negative at 255", negative[255], 0},
    };
    for (const Worked& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(ImgTunerTone, FixedCurvesComposePerChannelThenForAll)
{
    // Pixel bytes (blue 0, green 0, red 64); red lightened, then everything inverted.
    uint8_t pixel[3] = {0, 0, 64};
    // Only the header of this raster is used; the pixel bytes come from the array above, which is
    // exactly one 24-bit pixel long.
    Raster r(1, 1, 24);
    EXPECT_EQ(imgTuner().ColorCurse_Ajust(r.img, pixel, {4, 1, 0, 0}), 0);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 255);
    // Lightening takes 64 to 162 and inverting gives 255 - 162 = 93. Blue and green have no curve
    // of their own, so they are only inverted, from 0 to 255.
    EXPECT_EQ(pixel[2], 93);
}

// The pairs include both signs of contrast, since contrast is applied before or after brightness
// depending on its sign, and the table must follow the pixels in either order.
TEST_F(ImgTunerTone, PreviewCurveIsTheMasterCurveOfBrightnessAndContrast)
{
    const std::pair<int, int> values[] = {{50, 0}, {-50, 0}, {0, 50}, {0, -50}, {30, 70}, {-80, -40}, {100, 100}, {-100, 100}};
    for (auto [bright, contrast] : values)
        EXPECT_EQ(previewCurve(bright, contrast), grayCurve(brightContrast(bright, contrast)))
            << "brightness " << bright << ", contrast " << contrast;
}

TEST_F(ImgTunerTone, ByteOrderSwitchMovesRedAndBlue)
{
    // Only the second field is set, so exactly one byte of each pixel should move, and its
    // position shows where the library looks for red.
    const ST_RGBVALUE redOnly{0, 50, 0, 0};
    const auto brightenRed = [&](ST_IMG img, uint8_t* p) { return imgTuner().Change_BrightAndConsent(img, p, redOnly, kNone); };
    const auto lightenRedKind = [&](ST_IMG img, uint8_t* p) { return imgTuner().ColorCurse_Ajust(img, p, {0, 1, 0, 0}); };

    struct Case {
        int order;
        Op op;
        int changedByte;  // the byte whose value at 127 moves
    };
    const Case cases[] = {
        {0, brightenRed, 2},
        {1, brightenRed, 0},
        {2, brightenRed, 2},  // brightness and contrast only swap for exactly 1
        {0, lightenRedKind, 2},
        {2, lightenRedKind, 0},  // the fixed curves swap for any value but 0
    };
    // All three bytes are read for every case: the expected one must move away from 127 and the
    // other two must stay. Brightness 50, for one, takes 127 to 190.
    for (const Case& c : cases) {
        EXPECT_EQ(imgTuner().SetRGBorder(c.order), c.order);
        for (int byte = 0; byte < 3; ++byte)
            EXPECT_EQ(colourCurve(c.op, byte)[127] != 127, byte == c.changedByte) << "order " << c.order << ", byte " << byte;
    }
}

TEST_F(ImgTunerTone, UnusableArgumentsLeaveThePixelsAlone)
{
    const ImgTunerApi& t = imgTuner();
    struct Case {
        std::string what;
        int width, bits, lineBytes;
        std::function<int32_t(ST_IMG, uint8_t*)> op;
        int32_t want;
    };
    // Each refusal has a single cause. Five 24-bit pixels need 15 bytes and get 14, while the
    // 1-bit and 32-bit rows are long enough and fail on depth alone. All-zero brightness returns 0
    // even at 1 bit, so "nothing to do" is decided ahead of the depth.
    const Case cases[] = {
        {"gamma on a row one byte short", 5, 24, 14, gamma(1.0f), 1},
        {"brightness on a row one byte short", 5, 24, 14, brightContrast(10, 0), 1},
        {"curve on a row one byte short", 5, 24, 14, fixedCurve(1), 1},
        {"gamma on 1 bit", 16, 1, 2, gamma(1.0f), 1},
        {"gamma 0", 4, 8, 4, gamma(0.0f), 1},
        {"gamma below 0", 4, 8, 4, gamma(-1.0f), 1},
        {"brightness on 32 bits", 4, 32, 16, brightContrast(10, 0), 1},
        {"all-zero brightness on 1 bit has nothing to do", 16, 1, 2, brightContrast(0, 0), 0},
        {"all-zero curves have nothing to do", 4, 8, 4, fixedCurve(0), 0},
        {"unknown curve kind leaves the table as it is", 4, 8, 4, fixedCurve(9), 0},
    };
    for (const Case& c : cases) {
        Raster r = Raster::random(c.width, 3, c.bits, 7, c.lineBytes);
        const std::vector<uint8_t> before = r.bytes;
        EXPECT_EQ(c.op(r.img, r.data()), c.want) << c.what;
        // Compared for the cases that return 0 as well: those succeed without changing a byte.
        EXPECT_EQ(r.bytes, before) << c.what;
    }
    // The header is valid, which leaves the null pointer as the fault. kNone is refused here too,
    // so the pointer is checked before the settings are found to be zero.
    Raster r(4, 1, 8);
    EXPECT_EQ(t.ChangeGamma(r.img, nullptr, 1.0f), 1);
    EXPECT_EQ(t.Change_BrightAndConsent(r.img, nullptr, kNone, kNone), 1);
    EXPECT_EQ(t.ColorCurse_Ajust(r.img, nullptr, kNone), 1);
    EXPECT_EQ(t.Curve_BrightAndConsent(0, 0, nullptr), 1);
}
