// The halftone screen as pages show it: recovered through ChangeHalftone from flat gray pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "imgtuner_api.h"
#include "test_raster.h"

namespace {

constexpr int kSize = 128;
using Screen = std::array<std::array<int, kSize>, kSize>;

// A cell's threshold is the lowest flat gray at which it prints white.
Screen recoverScreen(int matrixChoice)
{
    Screen s{};
    for (auto& row : s) row.fill(256);
    for (int gray = 255; gray >= 0; --gray) {
        Raster page(kSize, kSize, 8, 0, static_cast<uint8_t>(gray));
        Raster bits(kSize, kSize, 1);
        EXPECT_EQ(imgTuner().ChangeHalftone(page.img, page.data(), bits.img, bits.data(), matrixChoice), 0);
        const cv::Mat white = unpackBits(bits);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (white.at<uint8_t>(y, x)) s[y][x] = gray;
    }
    return s;
}

const Screen& firstScreen()
{
    static const Screen s = recoverScreen(0);
    return s;
}

// Largest difference between the white share of any 8 × 8 window (wrapping round the cell) and the
// share of the whole cell, at flat gray `gray`.
double worstWindow(const Screen& s, int gray)
{
    int total = 0;
    for (const auto& row : s)
        for (int v : row) total += v <= gray;
    const double share = total / double(kSize * kSize);
    double worst = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int white = 0;
            for (int dy = 0; dy < 8; ++dy)
                for (int dx = 0; dx < 8; ++dx) white += s[(y + dy) % kSize][(x + dx) % kSize] <= gray;
            worst = std::max(worst, std::abs(white / 64.0 - share));
        }
    return worst;
}

}  // namespace

TEST(ImgTunerHalftoneScreen, HoldsEveryLevelEquallyOftenWithTheKnownCorner)
{
    const Screen& s = firstScreen();
    std::map<int, int> count;
    for (const auto& row : s)
        for (int v : row) ++count[v];
    ASSERT_EQ(count.size(), 255u);
    EXPECT_EQ(count.begin()->first, 1);
    EXPECT_EQ(count.rbegin()->first, 255);
    for (auto [value, n] : count) EXPECT_TRUE(n == 64 || n == 65) << "value " << value << " occurs " << n << " times";

    const int corner[4][8] = {
        {15, 200, 37, 128, 8, 199, 48, 112},
        {100, 255, 147, 212, 78, 129, 242, 167},
        {170, 27, 105, 37, 232, 147, 64, 129},
        {243, 114, 209, 124, 155, 17, 199, 2},
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(s[y][x], corner[y][x]) << "row " << y << ", column " << x;
}

TEST(ImgTunerHalftoneScreen, SecondMatrixPrintsTheTopLevelsWhite)
{
    const Screen& first = firstScreen();
    const Screen second = recoverScreen(1);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) ASSERT_EQ(second[y][x], std::min(first[y][x], 253)) << y << ", " << x;
    // Only the lowest byte of the choice counts.
    EXPECT_EQ(recoverScreen(0x101), second);
    EXPECT_EQ(recoverScreen(2), first);
}

TEST(ImgTunerHalftoneScreen, DotsAreDispersedAtEveryGray)
{
    const Screen& s = firstScreen();
    for (int gray : {32, 64, 128, 192, 224}) EXPECT_LE(worstWindow(s, gray), 0.125) << "gray " << gray;

    // The same values in random places clump: the check tells a screen from noise.
    Screen shuffled = s;
    std::mt19937 random(5);
    std::shuffle(&shuffled[0][0], &shuffled[0][0] + kSize * kSize, random);
    EXPECT_GT(worstWindow(shuffled, 128), 0.2);
}

TEST(ImgTunerHalftoneScreen, GeneratorReproducesTheCommittedMatrix)
{
    FILE* out = popen(HALFTONEGEN, "r");
    ASSERT_NE(out, nullptr);
    std::string generated;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) generated.append(buffer, n);
    ASSERT_EQ(pclose(out), 0);

    std::ifstream committed(HALFTONE_MATRIX_SOURCE, std::ios::binary);
    std::stringstream text;
    text << committed.rdbuf();
    EXPECT_EQ(generated, text.str());
}
