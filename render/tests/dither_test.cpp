// Threshold halftoning, bit reversal and the dither set-up's reading of the matrix files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "base/text.h"
#include "dither.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "job.h"
#include "sorter_dc.h"

namespace render {
namespace {

std::unique_ptr<SorterDC> band(uint16_t width, uint16_t height, uint8_t bitsExponent, bool blackOnly,
                               uint16_t pageHeight)
{
    auto dc = std::make_unique<SorterDC>();
    dc->wBandWidth = width;
    dc->wBandHeight = height;
    dc->JobInfo[meta::job::bCMSBitMode] = bitsExponent;
    dc->JobInfo[meta::job::bMonochrome] = blackOnly;
    meta::setU16(dc->PageInfo.data(), meta::page::wPageHeight, pageHeight);
    return dc;
}

TEST(RastHalftone, InkOf128IsADotAnd127IsNot)
{
    auto dc = band(32, 1, 0, false, 1);
    std::vector<uint8_t> ink(32 * 4, 0);
    ink[0 * 4 + 0] = 128;  // pixel 0: cyan dot
    ink[1 * 4 + 0] = 127;  // pixel 1: none
    ink[9 * 4 + 3] = 255;  // pixel 9: black dot
    std::vector<uint8_t> planes[4];
    for (auto& p : planes) p.assign(4, 0xEE);
    RastHalftone_ben(*dc, ink.data(), planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data());
    EXPECT_EQ(planes[0], (std::vector<uint8_t>{0x80, 0, 0, 0}));
    EXPECT_EQ(planes[1], (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(planes[3], (std::vector<uint8_t>{0, 0x40, 0, 0}));
}

TEST(RastHalftone, ADotIsAFullLevelAtTwoAndFourBits)
{
    for (uint8_t exponent : {1, 2}) {
        auto dc = band(32, 1, exponent, false, 1);
        std::vector<uint8_t> ink(32 * 4, 0);
        ink[0 * 4 + 2] = 200;
        ink[2 * 4 + 2] = 200;
        size_t rowBytes = 4u << exponent;
        std::vector<uint8_t> planes[4];
        for (auto& p : planes) p.assign(rowBytes, 0xEE);
        RastHalftone_ben(*dc, ink.data(), planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data());
        std::vector<uint8_t> expected(rowBytes, 0);
        if (exponent == 1) expected[0] = 0b11001100;
        else expected[0] = 0xF0, expected[1] = 0xF0;
        EXPECT_EQ(planes[2], expected) << int(exponent);
    }
}

TEST(RastHalftone, BlackOnlyFillsKFromByteZeroAndLeavesTheColourPlanes)
{
    auto dc = band(32, 1, 0, true, 1);
    std::vector<uint8_t> ink(32 * 4, 0);
    for (int x = 0; x < 16; ++x) ink[x * 4] = 255;
    std::vector<uint8_t> planes[4];
    for (auto& p : planes) p.assign(4, 0xEE);
    RastHalftone_ben(*dc, ink.data(), planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data());
    EXPECT_EQ(planes[3], (std::vector<uint8_t>{0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(planes[0], std::vector<uint8_t>(4, 0xEE));
}

TEST(RastHalftone, AShortLastBandScreensOnlyThePagesLines)
{
    auto dc = band(32, 4, 0, false, 6);
    dc->wCurBandNo = 1;  // lines 4 and 5 of the page; rows 2 and 3 stay clear
    std::vector<uint8_t> ink(32 * 4 * 4, 255);
    std::vector<uint8_t> planes[4];
    for (auto& p : planes) p.assign(16, 0xEE);
    RastHalftone_ben(*dc, ink.data(), planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data());
    std::vector<uint8_t> expected(16, 0);
    std::fill(expected.begin(), expected.begin() + 8, 0xFF);
    EXPECT_EQ(planes[3], expected);
}

TEST(RastHalftone, EveryPixelOfARandomBandIsItsInksTopBitAtEveryDepth)
{
    std::mt19937 rng(11);
    for (uint8_t exponent : {0, 1, 2}) {
        const uint32_t width = 96, height = 3, bits = 1u << exponent, rowBytes = width * bits / 8;
        auto dc = band(width, height, exponent, false, height);
        std::vector<uint8_t> ink(width * height * 4);
        for (auto& v : ink) v = static_cast<uint8_t>(rng());
        std::vector<uint8_t> planes[4];
        for (auto& p : planes) p.assign(rowBytes * height, 0xEE);
        RastHalftone_ben(*dc, ink.data(), planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data());
        for (int p = 0; p < 4; ++p)
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x) {
                    uint32_t bit = x * bits;
                    uint32_t level = (planes[p][y * rowBytes + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    uint32_t expected = ink[(y * width + x) * 4 + p] >= 128 ? (1u << bits) - 1 : 0;
                    ASSERT_EQ(level, expected) << "bits " << bits << ", plane " << p << ", line " << y << ", pixel " << x;
                }
    }
}

TEST(ReverseBitsRow, MirrorsEachByte)
{
    uint8_t row[3] = {0x01, 0xB0, 0xFF};
    EXPECT_EQ(ReverseBitsRow(row, 3), 3);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 3), (std::vector<uint8_t>{0x80, 0x0D, 0xFF}));
    EXPECT_EQ(ReverseBitsRow(row, 0), 0);
    EXPECT_EQ(ReverseBitsRow(nullptr, 3), 0);
    EXPECT_EQ(row[0], 0x80);
}

class SetupDitherTest : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root;
    std::unique_ptr<SorterDC> dc = std::make_unique<SorterDC>();

    std::filesystem::path host(const std::string& name)
    {
        return *ps::fs::toHostPath(ps::to_utf16(DriverDirectory() + "\\" + name));
    }
    void write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(host(name).parent_path());
        std::ofstream(host(name), std::ios::binary) << bytes;
    }
    void SetUp() override
    {
        std::strcpy(dc->szPrefix, "KRM7300");
        meta::setU16(dc->PageInfo.data(), meta::page::bitPerColor, 2);
        write("KRM7300CFG.ini", "[1BIT_DITHER_INFO]\nY_WIDTH_PLAIN_SMOOTH=8\nY_HEIGHT_PLAIN_SMOOTH=2\n");
    }
};

TEST_F(SetupDitherTest, StopsAtTheFirstMissingMatrixFile)
{
    write("KRM7300SY1.bin", std::string(1000, '\x5A'));
    write("KRM7300SC1.bin", "C");  // never reached: SM is missing
    EXPECT_EQ(SetupDither(*dc, 4), 0);
    ASSERT_TRUE(dc->pDitherMatrices);
    const auto& stores = dc->pDitherMatrices->store;
    // 256 tiles of 8 x 2 one-bit pixels, filled from the file up to that size.
    EXPECT_EQ(stores[0], std::vector<uint8_t>(512, 0x5A));
    EXPECT_EQ(stores[2], std::vector<uint8_t>(stores[2].size(), 0));
    EXPECT_EQ(dc->pDitherCells->width[1], 88u);
}

TEST_F(SetupDitherTest, AKOnlyPageReadsTheTwoKFiles)
{
    meta::setU16(dc->PageInfo.data(), meta::page::bitPerColor, 1);
    meta::setU16(dc->PageInfo.data(), meta::page::wBitsMode, 1);  // 2-bit matrices
    write("KRM7300SK2.bin", "K");
    write("KRM7300DK2.bin", "k");
    EXPECT_EQ(SetupDither(*dc, 8), 1);
    const auto& stores = dc->pDitherMatrices->store;
    EXPECT_TRUE(stores[0].empty());
    EXPECT_EQ(stores[3][0], 'K');
    EXPECT_EQ(stores[7][0], 'k');
    EXPECT_EQ(dc->pDitherCells->baseFileIndex, 112u);
    FreeDitherMatrices(*dc);
    FreeDitherCells(*dc);
    EXPECT_FALSE(dc->pDitherMatrices);
}

}  // namespace
}  // namespace render
