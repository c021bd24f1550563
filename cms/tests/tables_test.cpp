// Properties of the generated tables: ink limits of the lookup tables, shape of the curves, and the
// threshold rule of every screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tables.h"

namespace cms::tables {
namespace {

// Offset of one grid node: 17 points per axis, 4 bytes per node, with i varying slowest and k
// fastest (289 = 17 * 17). Node (16, 16, 16) is number 4624 + 272 + 16 = 4912, the last of 4913,
// so indices must stay within 0..16.
const std::uint8_t* node(const Lut& lut, int i, int j, int k) { return lut + 4 * (289 * i + 17 * j + k); }

struct NamedLut {
    const char* name;
    const Lut& lut;
    // Selects the extra checks along the grey axis; the image tables are not held to them.
    bool text;
};
const NamedLut kLuts[] = {{"image600", lutImage600, false},
                          {"text600", lutText600, true},
                          {"image1200", lutImage1200, false},
                          {"text1200", lutText1200, true}};

TEST(GeneratedLookupTables, WhiteIsNoInkAndBlackHasFullK)
{
    for (const auto& t : kLuts) {
        SCOPED_TRACE(t.name);
        const std::uint8_t* white = node(t.lut, 16, 16, 16);
        EXPECT_EQ(std::count(white, white + 4, 0), 4);
        EXPECT_EQ(node(t.lut, 0, 0, 0)[3], 255);
        if (!t.text) continue;
        // Starts above the byte range so that node 0, whose K is 255, passes the first comparison.
        int lastK = 256;
        for (int n = 0; n <= 16; ++n) {
            // Equal indices walk the grey axis from black (0) to white (16), so K may stay level
            // or fall but must not rise.
            const std::uint8_t* grey = node(t.lut, n, n, n);
            // The OR is zero only when all three colour inks are zero: greys in the text tables
            // print with K alone.
            EXPECT_EQ(grey[0] | grey[1] | grey[2], 0) << "grey node " << n;
            EXPECT_LE(grey[3], lastK) << "grey node " << n;
            lastK = grey[3];
        }
    }
    // Guards against one resolution being given the other's table, which the checks above would
    // let through.
    EXPECT_FALSE(std::equal(lutImage600, lutImage600 + kLutBytes, lutImage1200));
    EXPECT_FALSE(std::equal(lutText600, lutText600 + kLutBytes, lutText1200));
}

TEST(GeneratedLookupTables, BlackGenerationKeepsTheToneOfEveryTextColour)
{
    // Toner filters multiply: each ink with K over it lets through (1 - ink)(1 - K), which must be
    // what the node's RGB asks for, or mixed colours such as a dark green print pale.
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j)
            for (int k = 0; k <= 16; ++k) {
                const std::uint8_t* n = node(lutText600, i, j, k);
                const int rgb[3] = {i, j, k};
                for (int ch = 0; ch < 3; ++ch) {
                    // The product of the two transmissions, scaled to 0..255. At node (8, 8, 8)
                    // without colour ink, K = 127 gives 128, against a wanted 127.5.
                    const double light = (255 - n[ch]) * (255 - n[3]) / 255.0;
                    // Grid index 0..16 is stretched to 0..255, so index 4 asks for 63.75; the
                    // tolerance of 2 leaves room for inks rounded to whole bytes.
                    EXPECT_NEAR(light, rgb[ch] * 255 / 16.0, 2.0) << i << ' ' << j << ' ' << k << " channel " << ch;
                }
            }
}

struct NamedCurve {
    const char* name;
    const Curve& curve;
    // Expected values from entry 0 upwards; the list may be of any length up to the curve's 256
    // entries.
    std::vector<int> begins;
    // Expected values aligned to the end of the curve: a list of three covers entries 253, 254 and
    // 255.
    std::vector<int> ends;
};

TEST(GeneratedCurves, RiseFromZeroToFullInkThroughTheirFixedEntries)
{
    const NamedCurve curves[] = {
        {"CalC", calibrationDefault[0], {0, 1, 2, 3}, {249, 251, 255}},
        {"CalM", calibrationDefault[1], {0}, {255}},
        {"CalY", calibrationDefault[2], {0}, {255}},
        {"CalK", calibrationDefault[3], {0, 2, 4, 5, 7}, {249, 252, 255}},
        {"OutAC", outputA[0], {0, 2, 3, 5, 7, 8}, {240, 245, 250, 255}},
        {"OutAM", outputA[1], {0}, {255}}, {"OutAY", outputA[2], {0}, {255}}, {"OutAK", outputA[3], {0}, {255}},
        {"OutBC", outputB[0], {0}, {255}}, {"OutBM", outputB[1], {0}, {255}}, {"OutBY", outputB[2], {0}, {255}},
        {"OutBK", outputB[3], {0}, {255}}, {"OutCC", outputC[0], {0}, {255}}, {"OutCM", outputC[1], {0}, {255}},
        {"OutCY", outputC[2], {0}, {255}}, {"OutCK", outputC[3], {0}, {255}},
        {"F", finalCurve, {0}, {250, 251, 252, 253, 254, 255}},
        {"FK", finalK, {0}, {255}}, {"T1", twoInk1, {0}, {255}}, {"T2", twoInk2, {0}, {255}},
    };
    for (const auto& c : curves) {
        SCOPED_TRACE(c.name);
        // Equal neighbours are allowed, so a curve may have flat stretches but may never fall.
        EXPECT_TRUE(std::is_sorted(c.curve, c.curve + 256));
        for (std::size_t i = 0; i < c.begins.size(); ++i) EXPECT_EQ(c.curve[i], c.begins[i]) << "entry " << i;
        for (std::size_t i = 0; i < c.ends.size(); ++i)
            EXPECT_EQ(c.curve[256 - c.ends.size() + i], c.ends[i]) << "entry " << 256 - c.ends.size() + i;
    }
}

struct NamedScreen {
    const char* name;
    const Screen& screen;
    int size;
    int bits;
};

TEST(GeneratedScreens, EveryValueReachesItsShareOfThresholdsOverACell)
{
    const NamedScreen screens[] = {
        {"K2A", screenK2A, 96, 2},  {"C2A", screenC2A, 88, 2},  {"M2A", screenM2A, 88, 2},
        {"Y2A", screenY2A, 128, 2}, {"K2B", screenK2B, 96, 2},  {"C2B", screenC2B, 160, 2},
        {"M2B", screenM2B, 160, 2}, {"Y2B", screenY2B, 128, 2}, {"K1", screenK1, 96, 1},
        {"C1", screenC1, 88, 1},    {"M1", screenM1, 88, 1},    {"Y1", screenY1, 128, 1},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        // Size and bits set how far the loops below index into thresholds, so a mismatch must end
        // the test before any are read.
        ASSERT_EQ(s.screen.size, s.size);
        ASSERT_EQ(s.screen.bits, s.bits);
        // A position has one threshold for each level above blank: three with 2 bits, one with 1
        // bit.
        const int levels = (1 << s.bits) - 1;
        const long total = long(levels) * s.size * s.size;
        std::vector<long> atMost(257, 0);  // thresholds equal to each value
        for (long i = 0; i < total; ++i) {
            std::uint8_t t = s.screen.thresholds[i];
            // A threshold is reached when the value is at least as large, so a 0 here would put
            // ink on blank paper.
            ASSERT_GE(t, 1);
            ++atMost[t];
            // The thresholds of one position lie side by side and must not fall. The first of each
            // position is skipped because its neighbour belongs to another position; with 1 bit
            // that skips them all.
            if (i % levels) {
                ASSERT_LE(s.screen.thresholds[i - 1], t) << "position " << i / levels;
            }
        }
        long reached = 0;
        for (int v = 0; v <= 255; ++v) {
            reached += atMost[v];
            // The running sum is the number of thresholds value v reaches, and it must equal v *
            // total / 255 rounded up. For K1, total is 9216, so v = 1 must reach 37 (36.14 rounded
            // up), v = 0 none and v = 255 all.
            ASSERT_EQ(reached, (long(v) * total + 254) / 255) << "value " << v;
        }
    }
}

TEST(GeneratedScreens, FlatTonesPrintAlikeInTheTopAndBottomHalvesOfACell)
{
    // Clustered dots all grow together: a flat tone puts as much ink in one half of the cell as in
    // the other, so the cell does not print as bands.
    for (const auto* s : {&screenK2A, &screenC2A, &screenM2A, &screenY2A, &screenK1}) {
        const int levels = (1 << s->bits) - 1;
        // The sizes used here are even, so the split falls between two rows of the cell.
        const long half = long(levels) * s->size * s->size / 2;
        for (int v = 8; v < 255; v += 8) {
            long top = 0, bottom = 0;
            // Counts thresholds reached, not positions, so a 2-bit position adds 0 to 3 according
            // to its level.
            for (long i = 0; i < 2 * half; ++i)
                if (v >= s->thresholds[i]) ++(i < half ? top : bottom);
            // Allows a difference of 2 % of one half's thresholds: for K2A, half is 13824 and the
            // limit 276.
            EXPECT_LE(std::abs(top - bottom), half / 50) << "size " << s->size << ", value " << v;
        }
    }
}

}  // namespace
}  // namespace cms::tables
