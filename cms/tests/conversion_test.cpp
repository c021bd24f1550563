// ConvertBand's pixel rules: tags, adjustments, source kinds and byte orders, on the 8-bit work planes.
#include <gtest/gtest.h>

#include "band_call.h"
#include "calibration.h"
#include "convert_band.h"
#include "tables.h"

namespace cms::test {
namespace {

// Converts a one-row band of the given pixels and returns the work planes' bytes.
struct Converted {
    std::vector<std::uint8_t> planes[4];
    std::string log;
};

struct Pixel {
    std::uint8_t red, green, blue, tag;
};

BandJob colourJob(const std::vector<std::uint8_t>& source, int width)
{
    BandJob job{};
    job.source = source.data();
    job.sourceStride = source.size();
    job.fourBytePixels = true;
    job.redFirst = true;
    job.kind = SourceKind::Colour;
    job.width = std::uint16_t(width);
    job.height = 1;
    job.planes = 4;
    job.bitsExponent = 1;
    std::fill(std::begin(job.balance), std::end(job.balance), 3);
    job.contrast = job.saturation = job.gamma = 3;
    return job;
}

CalibrationCurves identity()
{
    CalibrationCurves cal;
    for (int p = 0; p < 4; ++p)
        for (int v = 0; v < 256; ++v) cal.curve[p][v] = std::uint8_t(v);
    return cal;
}

Converted convert(BandJob job, const std::vector<std::uint8_t>& source)
{
    job.source = source.data();
    job.sourceStride = source.size();
    WorkPlanes planes;
    EXPECT_EQ(planes.allocate(job.planes, 1, job.workRowBytes()), 0);
    Converted result;
    result.log = debugOutputOf([&] { ConvertBand(job, identity(), planes); });
    for (int p = 0; p < job.planes; ++p) result.planes[p].assign(planes.plane(p), planes.plane(p) + job.width);
    return result;
}

std::vector<std::uint8_t> pixels(const std::vector<Pixel>& list)
{
    std::vector<std::uint8_t> bytes(((list.size() + 7) & ~std::size_t{7}) * 4, 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        bytes[4 * i] = list[i].red, bytes[4 * i + 1] = list[i].green;
        bytes[4 * i + 2] = list[i].blue, bytes[4 * i + 3] = list[i].tag;
    }
    return bytes;
}

TEST(ConvertBand, ClearedPixelsGetNoInkAtEitherResolution)
{
    auto source = pixels({{0, 0, 0, 255}, {30, 90, 200, 255}, {0, 0, 0, 255}, {0, 0, 0, 255},
                          {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}});
    for (bool dpi1200 : {false, true}) {
        BandJob job = colourJob(source, 8);
        job.dpi1200 = dpi1200;
        Converted c = convert(job, source);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(c.planes[p], std::vector<std::uint8_t>(8, 0)) << "plane " << p;
    }
}

TEST(ConvertBand, TagsChooseTheTableAndUnknownTagsAreNamedAndPrintedAsLines)
{
    auto source = pixels({{90, 90, 90, 0}, {90, 90, 90, 1}, {90, 90, 90, 2}, {90, 90, 90, 3},
                          {90, 90, 90, 4}, {90, 90, 90, 7}, {90, 90, 90, 0}, {90, 90, 90, 0}});
    Converted c = convert(colourJob(source, 8), source);
    // Grey text is K alone; a grey picture is built from C, M and Y.
    EXPECT_EQ(c.planes[0][1], 0);
    EXPECT_GT(c.planes[0][0], 0);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(c.planes[p][3], c.planes[p][0]) << "tag 3 is a picture";
        EXPECT_EQ(c.planes[p][2], c.planes[p][1]);
        EXPECT_EQ(c.planes[p][4], c.planes[p][1]);
        EXPECT_EQ(c.planes[p][5], c.planes[p][1]) << "tag 7 prints as a line";
    }
    EXPECT_EQ(c.log,
              "$$$$$$$$$$$$$$$$$$$$$$ error c4:3 $$$$$$$$$$$$$$$$$$$$$ return!"
              "$$$$$$$$$$$$$$$$$$$$$$ error c4:4 $$$$$$$$$$$$$$$$$$$$$ return!"
              "$$$$$$$$$$$$$$$$$$$$$$ error c4:7 $$$$$$$$$$$$$$$$$$$$$ return!");

    BandJob blackByK = colourJob(source, 8);
    blackByK.blackByKOnly = true;
    Converted k = convert(blackByK, source);
    EXPECT_EQ(k.log, "");
    for (int x = 0; x < 6; ++x) EXPECT_EQ(k.planes[0][x], 0) << "every tag takes the text table";
}

TEST(ConvertBand, BalanceMovesOnlyThePlanesWhoseIndexIsNotNeutral)
{
    auto source = pixels({{200, 120, 40, 0}, {60, 60, 60, 1}, {0, 0, 0, 1}, {255, 255, 255, 0},
                          {10, 200, 30, 0}, {128, 128, 128, 0}, {90, 20, 250, 2}, {0, 0, 0, 0}});
    BandJob job = colourJob(source, 8);
    Converted neutral = convert(job, source);
    job.balance[3] = 4;  // K + 8
    Converted moreK = convert(job, source);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(moreK.planes[p], neutral.planes[p]) << "plane " << p;
    EXPECT_NE(moreK.planes[3], neutral.planes[3]);
    for (int x = 0; x < 8; ++x) EXPECT_GE(moreK.planes[3][x], neutral.planes[3][x]);
}

TEST(ConvertBand, SaturationLeavesGreysAloneAndContrastMovesThem)
{
    auto source = pixels({{60, 60, 60, 0}, {200, 200, 200, 0}, {200, 120, 40, 0}, {60, 60, 60, 0},
                          {60, 60, 60, 0}, {60, 60, 60, 0}, {60, 60, 60, 0}, {60, 60, 60, 0}});
    BandJob job = colourJob(source, 8);
    Converted neutral = convert(job, source);
    job.saturation = 5;
    Converted saturated = convert(job, source);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(saturated.planes[p][0], neutral.planes[p][0]);
        EXPECT_EQ(saturated.planes[p][1], neutral.planes[p][1]);
    }
    EXPECT_NE(std::vector<std::uint8_t>({saturated.planes[0][2], saturated.planes[1][2], saturated.planes[2][2]}),
              std::vector<std::uint8_t>({neutral.planes[0][2], neutral.planes[1][2], neutral.planes[2][2]}));
    job.saturation = 3;
    job.contrast = 5;
    Converted contrasty = convert(job, source);
    EXPECT_NE(contrasty.planes[0][0], neutral.planes[0][0]);
}

// The indices come from the driver's settings; one beyond the table must not read past it.
TEST(ConvertBand, AdjustmentIndicesBeyondTheTableCountAsNeutral)
{
    auto source = pixels({{200, 120, 40, 0}, {60, 60, 60, 1}, {10, 200, 30, 2}, {128, 128, 128, 0},
                          {200, 120, 40, 0}, {60, 60, 60, 1}, {10, 200, 30, 2}, {128, 128, 128, 0}});
    BandJob job = colourJob(source, 8);
    Converted neutral = convert(job, source);
    std::fill(std::begin(job.balance), std::end(job.balance), 200);
    job.contrast = job.saturation = job.gamma = 6;
    Converted outOfRange = convert(job, source);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(outOfRange.planes[p], neutral.planes[p]) << "plane " << p;
}

TEST(ConvertBand, ByteOrderFollowsCformat)
{
    auto rgb = pixels({{200, 120, 40, 0}, {10, 200, 30, 1}, {90, 20, 250, 2}, {1, 2, 3, 0},
                       {200, 120, 40, 0}, {10, 200, 30, 1}, {90, 20, 250, 2}, {1, 2, 3, 0}});
    auto bgr = rgb;
    for (std::size_t i = 0; i < bgr.size(); i += 4) std::swap(bgr[i], bgr[i + 2]);
    BandJob job = colourJob(rgb, 8);
    Converted a = convert(job, rgb);
    job.redFirst = false;
    Converted b = convert(job, bgr);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(a.planes[p], b.planes[p]);
}

TEST(ConvertBand, LuminanceAndGreySourcesGiveKAlone)
{
    auto source = pixels({{100, 150, 200, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 0, 0},
                          {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    BandJob job = colourJob(source, 8);
    job.kind = SourceKind::Luminance;
    job.planes = 1;
    Converted lum = convert(job, source);
    // 255 - ((77 x 100 + 151 x 150 + 28 x 200) >> 8) = 115, through identity calibration and FK.
    EXPECT_EQ(lum.planes[0][0], tables::finalK[115]);
    EXPECT_EQ(lum.planes[0][1], 255);
    EXPECT_EQ(lum.planes[0][2], 0);

    std::vector<std::uint8_t> grey = {0, 255, 100, 0, 0, 0, 0, 0};
    job.kind = SourceKind::Grey;
    job.fourBytePixels = false;
    Converted g = convert(job, grey);
    EXPECT_EQ(g.planes[0][0], 255);
    EXPECT_EQ(g.planes[0][1], 0);
    EXPECT_EQ(g.planes[0][2], tables::finalK[155]);
}

TEST(ConvertBand, TwoInkMappingSendsRedToTheSecondInk)
{
    auto source = pixels({{255, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}, {255, 255, 100, 0},
                          {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    BandJob job = colourJob(source, 8);
    job.kind = SourceKind::TwoInkA;
    Converted c = convert(job, source);
    const auto& out = tables::outputA;
    // Red: no first ink, full second ink.
    EXPECT_EQ(c.planes[0][0], out[0][0]);
    EXPECT_EQ(c.planes[2][0], out[2][255 - tables::twoInk2[0]]);
    // The M plane never carries ink.
    EXPECT_EQ(c.planes[1], std::vector<std::uint8_t>(8, out[1][0]));
    // Pale yellow: only a mid K.
    EXPECT_EQ(c.planes[3][3], out[3][128]);
    EXPECT_EQ(c.planes[0][3], out[0][0]);
}

}  // namespace
}  // namespace cms::test
