// InterpolateTetra against LittleCMS's own tetrahedral interpolation over the same 17-point grids.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <random>

#include "conversion_reference.h"
#include "tables.h"
#include "tetra.h"

namespace cms {
namespace {

struct PipelineFree {
    void operator()(cmsPipeline* p) const { cmsPipelineFree(p); }
};
using Pipeline = std::unique_ptr<cmsPipeline, PipelineFree>;

// The table's node bytes, scaled to 16 bits, as one CLUT stage: red is the slowest input, as in ours.
Pipeline clutPipeline(const tables::Lut& lut)
{
    std::vector<cmsUInt16Number> nodes(tables::kLutBytes);
    for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i] = cmsUInt16Number(lut[i] * 257);
    Pipeline pipe(cmsPipelineAlloc(nullptr, 3, 4));
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 3, 4, nodes.data());
    EXPECT_TRUE(cmsPipelineInsertStage(pipe.get(), cmsAT_BEGIN, clut));
    return pipe;
}

TEST(InterpolateTetra, AgreesWithLittleCmsWithinTwoAndExactlyAtTheCorners)
{
    const struct {
        const char* name;
        const tables::Lut& lut;
    } luts[] = {{"image600", tables::lutImage600},
                {"text600", tables::lutText600},
                {"image1200", tables::lutImage1200},
                {"text1200", tables::lutText1200}};
    for (const auto& t : luts) {
        SCOPED_TRACE(t.name);
        Pipeline pipe = clutPipeline(t.lut);
        auto theirs = [&](int r, int g, int b, int ink) {
            cmsUInt16Number in[3] = {cmsUInt16Number(r * 257), cmsUInt16Number(g * 257), cmsUInt16Number(b * 257)};
            cmsUInt16Number out[4];
            cmsPipelineEval16(in, out, pipe.get());
            return (out[ink] + 128) / 257;
        };
        std::mt19937 random(7);
        for (int i = 0; i < 100000; ++i) {
            std::uint32_t bits = random();
            int r = bits & 255, g = (bits >> 8) & 255, b = (bits >> 16) & 255;
            std::uint8_t ours[4];
            InterpolateTetra(t.lut, std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), ours);
            for (int ink = 0; ink < 4; ++ink)
                ASSERT_NEAR(ours[ink], theirs(r, g, b, ink), 2) << r << ',' << g << ',' << b << " ink " << ink;
        }
        for (int corner = 0; corner < 8; ++corner) {
            int r = corner & 1 ? 255 : 0, g = corner & 2 ? 255 : 0, b = corner & 4 ? 255 : 0;
            std::uint8_t ours[4];
            InterpolateTetra(t.lut, std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), ours);
            const std::uint8_t* node = t.lut + 4 * (289 * (r ? 16 : 0) + 17 * (g ? 16 : 0) + (b ? 16 : 0));
            for (int ink = 0; ink < 4; ++ink) {
                EXPECT_EQ(ours[ink], node[ink]);
                EXPECT_EQ(ours[ink], theirs(r, g, b, ink));
            }
        }
    }
}

// A grid with every node different, so a step along the wrong axis or to the wrong corner shows.
TEST(InterpolateTetra, FollowsTheLargestFractionFirst)
{
    static tables::Lut ramp;
    for (int i = 0; i < 17; ++i)
        for (int j = 0; j < 17; ++j)
            for (int k = 0; k < 17; ++k) {
                std::uint8_t* n = ramp + 4 * (289 * i + 17 * j + k);
                n[0] = std::uint8_t(i * 15);
                n[1] = std::uint8_t(j * 15);
                n[2] = std::uint8_t(k * 15);
                n[3] = std::uint8_t((i * 7 + j * 3 + k) % 256);
            }
    // v = 0x18: node 1, fraction (8 << 4) + 1 = 129; v = 0x1C: fraction 193; v = 0x14: fraction 65.
    std::uint8_t out[4];
    InterpolateTetra(ramp, 0x18, 0x1C, 0x14, out);
    // Linear inks: 15 x (1 + f / 256) exactly, truncated.
    EXPECT_EQ(out[0], (256 * 15 + 129 * 15) >> 8);
    EXPECT_EQ(out[1], (256 * 15 + 193 * 15) >> 8);
    EXPECT_EQ(out[2], (256 * 15 + 65 * 15) >> 8);
    // Path green, red, blue: P000 = 11, Q1 (+green) = 14, Q2 (+red) = 21, P111 = 22.
    EXPECT_EQ(out[3], (256 * 11 + 193 * (14 - 11) + 129 * (21 - 14) + 65 * (22 - 21)) >> 8);
}

// Every fraction on one axis against the values around nodes, the node ends and the middle on the other
// two, in the built-in tables and in one of random nodes, where any slip in a corner or a weight shows.
TEST(InterpolateTetra, EqualsThePlainFormulaByteForByte)
{
    static tables::Lut noise;
    std::mt19937 random(11);
    for (auto& node : noise) node = std::uint8_t(random());
    const struct {
        const char* name;
        const tables::Lut& lut;
    } luts[] = {{"image600", tables::lutImage600}, {"text600", tables::lutText600},
                {"image1200", tables::lutImage1200}, {"text1200", tables::lutText1200}, {"noise", noise}};
    const int around[] = {0, 1, 2, 14, 15, 16, 17, 31, 32, 100, 127, 128, 129, 200, 238, 239, 240, 241, 247, 253, 254, 255};
    for (const auto& t : luts) {
        SCOPED_TRACE(t.name);
        for (int fullAxis = 0; fullAxis < 3; ++fullAxis)
            for (int all = 0; all < 256; ++all)
                for (int u : around)
                    for (int w : around) {
                        int v[3];
                        v[fullAxis] = all, v[(fullAxis + 1) % 3] = u, v[(fullAxis + 2) % 3] = w;
                        std::uint8_t ours[4], plain[4];
                        InterpolateTetra(t.lut, std::uint8_t(v[0]), std::uint8_t(v[1]), std::uint8_t(v[2]), ours);
                        test::referenceTetra(t.lut, v[0], v[1], v[2], plain);
                        ASSERT_TRUE(std::equal(ours, ours + 4, plain)) << v[0] << ',' << v[1] << ',' << v[2];
                    }
    }
}

}  // namespace
}  // namespace cms
