// ConvertBand's pixel rules: tags, adjustments, source kinds and byte orders, on the 8-bit work planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "band_call.h"
#include "calibration.h"
#include "conversion_reference.h"
#include "convert_band.h"
#include "tables.h"

namespace cms::test {
namespace {

// Converts a one-row band of the given pixels and returns the work planes' bytes.
struct Converted {
    // One row per plane, cut to the band's width. Planes beyond job.planes stay empty, so a
    // K-alone job fills planes[0] only.
    std::vector<std::uint8_t> planes[4];
    // What ConvertBand printed as debug output during the call, all messages run together without
    // separators.
    std::string log;
};

// Initialisers read red, green, blue, tag. This is also the byte order in memory, so it matches a
// job with redFirst set; with redFirst off the same bytes are read with red and blue exchanged.
struct Pixel {
    std::uint8_t red, green, blue, tag;
};

// The baseline that tests alter one setting at a time: 600 dpi, all adjustments at the neutral
// index 3. The stride is the whole buffer, which is right for one row only; a taller band must set
// its own. The job keeps a bare pointer, so the source must outlive it.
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

// Calibration that hands each ink value on unchanged, so expected bytes depend on the conversion
// and output tables alone.
CalibrationCurves identity()
{
    CalibrationCurves cal;
    for (int p = 0; p < 4; ++p)
        for (int v = 0; v < 256; ++v) cal.curve[p][v] = std::uint8_t(v);
    return cal;
}

// Takes the job by value and points it at the given source, so one job can be reused with other
// settings or another buffer. The bytes are copied out because the work planes live only as long
// as this call, and a work row may be longer than the pixels in it.
Converted convert(BandJob job, const std::vector<std::uint8_t>& source)
{
    job.source = source.data();
    job.sourceStride = source.size();
    WorkPlanes planes;
    // EXPECT and not ASSERT: a fatal gtest assertion can only be used in a function returning
    // void.
    EXPECT_EQ(planes.allocate(job.planes, 1, job.workRowBytes()), 0);
    Converted result;
    result.log = debugOutputOf([&] { ConvertBand(job, identity(), planes); });
    for (int p = 0; p < job.planes; ++p) result.planes[p].assign(planes.plane(p), planes.plane(p) + job.width);
    return result;
}

// Rounds the pixel count up to a multiple of 8, so 1 pixel gives 32 bytes and 9 give 64. Padding
// pixels are all zero, which means black with tag 0 and not paper.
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
    // Black or coloured under tag 255, these pixels would all print if the colour were looked at,
    // so the zeros below can only come from the tag.
    auto source = pixels({{0, 0, 0, 255}, {30, 90, 200, 255}, {0, 0, 0, 255}, {0, 0, 0, 255},
                          {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}});
    for (bool dpi1200 : {false, true}) {
        BandJob job = colourJob(source, 8);
        job.dpi1200 = dpi1200;
        Converted c = convert(job, source);
        // Zero ink must also come out of the output curves as zero, at both resolutions.
        for (int p = 0; p < 4; ++p) EXPECT_EQ(c.planes[p], std::vector<std::uint8_t>(8, 0)) << "plane " << p;
    }
}

TEST(ConvertBand, TagsChooseTheTableAndUnknownTagsAreNamedAndPrintedAsLines)
{
    // One grey throughout, so differences between columns 0 to 5 come from the tag alone.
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
    // One message for each pixel with a tag above 2, in pixel order and with no line break. Tag 3
    // is reported too, although it converts as a picture.
    EXPECT_EQ(c.log,
              "$$$$$$$$$$$$$$$$$$$$$$ error c4:3 $$$$$$$$$$$$$$$$$$$$$ return!"
              "$$$$$$$$$$$$$$$$$$$$$$ error c4:4 $$$$$$$$$$$$$$$$$$$$$ return!"
              "$$$$$$$$$$$$$$$$$$$$$$ error c4:7 $$$$$$$$$$$$$$$$$$$$$ return!");

    // With this flag the tag no longer selects a table, so tags 0 and 3 lose their C ink as well
    // and nothing is reported as unknown.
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
    // Balance acts on each ink after the colour lookup, so a change to K cannot reach C, M or Y.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(moreK.planes[p], neutral.planes[p]) << "plane " << p;
    EXPECT_NE(moreK.planes[3], neutral.planes[3]);
    // Equality is allowed because a pixel may have no K to raise or no room above it; what must
    // not happen is a drop.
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
        // Columns 0 and 1 have equal red, green and blue, so there is no colour difference for
        // saturation to stretch.
        EXPECT_EQ(saturated.planes[p][0], neutral.planes[p][0]);
        EXPECT_EQ(saturated.planes[p][1], neutral.planes[p][1]);
    }
    // C, M and Y of the orange pixel are compared together, since it is enough that one of them
    // moves.
    EXPECT_NE(std::vector<std::uint8_t>({saturated.planes[0][2], saturated.planes[1][2], saturated.planes[2][2]}),
              std::vector<std::uint8_t>({neutral.planes[0][2], neutral.planes[1][2], neutral.planes[2][2]}));
    // Back to neutral first, so that the next difference is due to contrast alone.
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
    // The two fills cover both kinds of excess: a balance index far outside and, for the other
    // three, 6. Each must give the same bytes as index 3.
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
    // Only bytes 0 and 2 trade places; green and the tag stay where they are in both orders.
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
    // Black gives full K and white none: the weights 77, 151 and 28 add up to 256, so white yields
    // exactly 255 and 255 - 255 = 0.
    EXPECT_EQ(lum.planes[0][1], 255);
    EXPECT_EQ(lum.planes[0][2], 0);

    // One byte per pixel, no tag. The value is lightness, so 100 becomes 255 - 100 = 155 of K
    // before the final table.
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
    // The job is 600 dpi with bitsExponent 1, which selects this curve set. The expected values go
    // through the output curve only, without the final curve used for full colour.
    const auto& out = tables::outputA;
    // Red: no first ink, full second ink.
    EXPECT_EQ(c.planes[0][0], out[0][0]);
    // The second ink lands in plane 2, the first in plane 0 and black in plane 3.
    EXPECT_EQ(c.planes[2][0], out[2][255 - tables::twoInk2[0]]);
    // The M plane never carries ink.
    EXPECT_EQ(c.planes[1], std::vector<std::uint8_t>(8, out[1][0]));
    // Pale yellow: only a mid K.
    EXPECT_EQ(c.planes[3][3], out[3][128]);
    EXPECT_EQ(c.planes[0][3], out[0][0]);
}

// Work planes come from blocks kept between bands: never one block for two planes in use, and a band
// larger than the last still gets all its bytes (the sanitizer tree sees any write past a block).
TEST(WorkPlanes, KeptBlocksServeOnePlaneAtATimeAndGrowWithTheBand)
{
    // Both are held at once, so eight different addresses prove that no block is shared.
    WorkPlanes first, second;
    ASSERT_EQ(first.allocate(4, 8, 64), 0);
    ASSERT_EQ(second.allocate(4, 8, 64), 0);
    std::set<std::uint8_t*> blocks;
    for (int p = 0; p < 4; ++p) blocks.insert({first.plane(p), second.plane(p)});
    EXPECT_EQ(blocks.size(), 8u);
    // Gives back blocks sized for 8 rows of 64 bytes while second still holds its own. The next
    // request needs 64 x 4992 = 319488 bytes a plane, so a returned block cannot be used at its
    // old size.
    for (int p = 0; p < 4; ++p) first.release(p);
    WorkPlanes larger;
    ASSERT_EQ(larger.allocate(4, 64, 4992), 0);
    for (int p = 0; p < 4; ++p) {
        std::memset(larger.plane(p), p, 64 * 4992);
        EXPECT_EQ(larger.plane(p)[64 * 4992 - 1], p);
    }
}

// Bands like the renderer's: cleared paper, flat fills, glyphs, a photograph, plus noise (once with
// every row the same) and stripes whose runs end anywhere, across rows too.
enum class Scene { Paper, Fill, Text, Photo, Noise, NoiseRows, Stripes };

// Draws a band whose content depends only on the arguments, so a failure can be repeated from its
// seed. The stride may exceed 4 x width; the surplus keeps its random bytes, which would show up
// in the output if the conversion read them as pixels.
std::vector<std::uint8_t> paint(Scene scene, int width, int height, std::size_t stride, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> source(stride * height);
    for (auto& byte : source) byte = std::uint8_t(random());  // what lies beyond each row stays unread
    auto put = [&](int x, int row, Pixel p) {
        std::uint8_t* at = &source[row * stride + 4 * std::size_t(x)];
        at[0] = p.red, at[1] = p.green, at[2] = p.blue, at[3] = p.tag;
    };
    const Pixel paper{255, 255, 255, kNoInkTag};
    int run = 0, runLength = 1, stripe = 0;
    for (int row = 0; row < height; ++row) {
        // Restarting the generator on each row makes every row repeat the first, colours and tags
        // alike.
        if (scene == Scene::NoiseRows) random.seed(seed);
        for (int x = 0; x < width; ++x) {
            std::uint32_t bits = random();
            switch (scene) {
            case Scene::Paper: put(x, row, paper); break;
            // Paper on the left tenth and the last three pixels: at width 33 the fill covers
            // columns 3 to 29. Bands up to three pixels wide are all paper.
            case Scene::Fill: put(x, row, x < width / 10 || x >= width - 3 ? paper : Pixel{30, 140, 220, 1}); break;
            case Scene::Text: {
                // Three-pixel dashes, 33 pixels apart and three further left on each row, plus
                // about one stray pixel in 16. Black or red is drawn per pixel, so colours change
                // inside a dash.
                bool ink = (bits & 15) == 0 || (x / 3 + row) % 11 == 0;
                put(x, row, !ink ? paper : (bits & 16) ? Pixel{0, 0, 0, 2} : Pixel{200, 20, 40, 2});
                break;
            }
            case Scene::Photo: {
                // About one pixel in 32 gets up to 7 added to its red, which breaks the otherwise
                // smooth gradient.
                std::uint8_t grain = (bits & 31) == 0 ? std::uint8_t(bits >> 8 & 7) : 0;
                put(x, row, {std::uint8_t(x * 255 / width + grain), std::uint8_t(row * 40 + x / 7),
                             std::uint8_t(90 + (x / 16) % 50), 0});
                break;
            }
            case Scene::Noise:
            case Scene::NoiseRows: {
                // Indexed by the top four bits, so it needs exactly 16 entries; the colour uses
                // the low 24 bits and is independent of the tag. Four of the 16 are tags that get
                // reported.
                static constexpr std::uint8_t kTags[] = {0, 1, 2, 255, 0, 1, 2, 255, 0, 1, 2, 255, 3, 4, 7, 200};
                put(x, row, {std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16), kTags[bits >> 28]});
                break;
            }
            case Scene::Stripes:
                // Runs last 1, 2, 3 and so on up to 40 pixels, then start at 1 again. The counters
                // carry over between rows: at width 7 the first row holds 1 black, 2 yellow, 3
                // black and 1 yellow, and the next row begins with the other 3 of that yellow run.
                if (++run > runLength) run = 1, runLength = runLength % 40 + 1, stripe ^= 1;
                put(x, row, stripe ? Pixel{250, 250, 10, 1} : Pixel{0, 0, 0, 2});
                break;
            }
        }
    }
    return source;
}

// Runs 6 settings x 11 sizes x 7 scenes, 462 bands, through ConvertBand and the plain reference,
// and stops at the first differing byte.
TEST(ConvertBand, ColourBandsEqualThePlainPixelByPixelConversion)
{
    struct Settings {
        const char* name;
        bool dpi1200, blackByKOnly, redFirst;
        std::uint8_t bitsExponent, contrast, gamma, saturation, balance[4];
        bool defaultCalibration;
    };
    // Between them the rows reach all three output curve sets, both resolutions and both byte
    // orders.
    const Settings settings[] = {
        {"neutral", false, false, true, 1, 3, 3, 3, {3, 3, 3, 3}, false},
        {"one bit, printer calibration", false, false, true, 0, 3, 3, 3, {3, 3, 3, 3}, true},
        {"1200 dpi, blue first", true, false, false, 1, 3, 3, 3, {3, 3, 3, 3}, true},
        {"black by K only", false, true, true, 1, 3, 3, 3, {3, 3, 3, 3}, false},
        {"adjusted", false, false, true, 1, 5, 1, 4, {1, 3, 4, 5}, true},
        {"adjusted the other way", true, false, true, 3, 1, 5, 1, {0, 2, 6, 4}, false},
    };
    // Widths sit below, on and just above multiples of 8 and 16, where code working on groups of
    // pixels has to deal with a remainder; 4800 gives long runs.
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {3, 2}, {7, 3}, {8, 1}, {15, 2}, {16, 3}, {17, 2}, {31, 2}, {33, 3}, {64, 4}, {4800, 3}};
    const Scene scenes[] = {Scene::Paper, Scene::Fill, Scene::Text, Scene::Photo, Scene::Noise, Scene::NoiseRows,
                            Scene::Stripes};
    CalibrationCurves printerCalibration;
    // Copies as many bytes as the curves occupy, so the table must have the same layout of four
    // 256-byte curves.
    std::memcpy(printerCalibration.curve, tables::calibrationDefault, sizeof printerCalibration.curve);
    unsigned seed = 1;
    for (const Settings& s : settings)
        for (const auto& size : sizes)
            for (Scene scene : scenes) {
                ++seed;
                // Every other band has rows with bytes beyond the pixels, the rest end the row at the pixels.
                const std::size_t stride = 4 * std::size_t(size.width) + (seed % 2 ? 12 : 0);
                const std::vector<std::uint8_t> source = paint(scene, size.width, size.height, stride, seed);
                BandJob job = colourJob(source, size.width);
                // Replaces the whole-buffer stride from colourJob, which would put the second row
                // past the end of the source.
                job.sourceStride = stride;
                job.height = std::uint16_t(size.height);
                job.dpi1200 = s.dpi1200, job.blackByKOnly = s.blackByKOnly, job.redFirst = s.redFirst;
                job.bitsExponent = s.bitsExponent;
                job.contrast = s.contrast, job.gamma = s.gamma, job.saturation = s.saturation;
                std::copy(std::begin(s.balance), std::end(s.balance), job.balance);
                const CalibrationCurves cal = s.defaultCalibration ? printerCalibration : identity();

                WorkPlanes planes;
                ASSERT_EQ(planes.allocate(4, job.height, job.workRowBytes()), 0);
                const std::string log = debugOutputOf([&] { ConvertBand(job, cal, planes); });
                const PlainPlanes expected = referenceColourBand(job, cal);
                // Names the band in any failure below, since the assertions themselves know only
                // plane, row and column.
                SCOPED_TRACE(::testing::Message() << s.name << ", " << size.width << " x " << size.height << ", scene "
                                                << int(scene));
                ASSERT_EQ(log, expected.log);
                for (int p = 0; p < 4; ++p)
                    for (int row = 0; row < size.height; ++row) {
                        // The two sides step differently: work rows are rowBytes() apart, the
                        // reference rows are packed. Only the first width bytes of a work row are
                        // compared.
                        const std::uint8_t* ours = planes.plane(p) + row * planes.rowBytes();
                        const std::uint8_t* plain = expected.planes[p].data() + row * std::size_t(size.width);
                        const auto [at, _] = std::mismatch(ours, ours + size.width, plain);
                        // The message is evaluated only on failure, so at is not dereferenced when
                        // it equals the end of the row.
                        ASSERT_EQ(at, ours + size.width)
                            << "plane " << p << " row " << row << " column " << (at - ours) << ": " << int(*at)
                            << " against " << int(plain[at - ours]);
                    }
            }
}

}  // namespace
}  // namespace cms::test
