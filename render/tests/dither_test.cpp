// Threshold halftoning, bit reversal and the dither set-up's reading of the matrix files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "base/text.h"
#include "colour.h"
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
    meta::JobInfo::bCMSBitMode::write(dc->JobInfo.data(), bitsExponent);
    meta::JobInfo::bMonochrome::write(dc->JobInfo.data(), blackOnly);
    meta::PageInfo::wPageHeight::write(dc->PageInfo.data(), pageHeight);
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

// Ink bands of the kinds a page is made of: white paper, solid ink, sparse marks (text-like),
// noise, and ink that changes just at the threshold every pixel (edges of every kind of step).
enum class Ink { White, Solid, Sparse, Noise, Threshold };

std::vector<uint8_t> inkBand(Ink kind, size_t pixels, std::mt19937& rng)
{
    std::vector<uint8_t> ink(pixels * 4, 0);
    for (size_t i = 0; i < ink.size(); ++i) {
        switch (kind) {
        case Ink::White: break;
        case Ink::Solid: ink[i] = 0xFF; break;
        case Ink::Sparse: ink[i] = rng() % 61 == 0 ? 0xC0 : 0x10; break;
        case Ink::Noise: ink[i] = static_cast<uint8_t>(rng()); break;
        case Ink::Threshold: ink[i] = (i / 4 + i % 4) % 3 ? 128 : 127; break;
        }
    }
    return ink;
}

// The level of pixel x of row y in a plane of `bits` a pixel.
uint32_t levelAt(const std::vector<uint8_t>& plane, size_t rowBytes, uint32_t bits, uint32_t x, uint32_t y)
{
    uint32_t bit = x * bits;
    return (plane[y * rowBytes + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

TEST(RastHalftone, EveryPixelIsItsInksTopBitAtEveryDepthWidthAndKindOfInk)
{
    std::mt19937 rng(11);
    for (bool blackOnly : {false, true})
        for (uint8_t exponent : {0, 1, 2})
            for (uint32_t width : {1u, 7u, 8u, 15u, 16u, 17u, 31u, 33u, 96u, 1001u})
                for (Ink kind : {Ink::White, Ink::Solid, Ink::Sparse, Ink::Noise, Ink::Threshold}) {
                    const uint32_t height = 3, bits = 1u << exponent;
                    const size_t rowBytes = (width * bits + 31) / 32 * 4;
                    auto dc = band(static_cast<uint16_t>(width), height, exponent, blackOnly, height);
                    std::vector<uint8_t> ink = inkBand(kind, size_t{width} * height, rng);
                    std::vector<uint8_t> planes[4];
                    for (auto& p : planes) p.assign(rowBytes * height, 0xEE);
                    RastHalftone_ben(*dc, ink.data(), planes[0].data(), planes[1].data(), planes[2].data(),
                                     planes[3].data());
                    for (int p = blackOnly ? 3 : 0; p < 4; ++p)
                        for (uint32_t y = 0; y < height; ++y) {
                            for (uint32_t x = 0; x < width; ++x) {
                                const uint8_t byte = ink[(y * width + x) * 4 + (blackOnly ? 0 : p)];
                                ASSERT_EQ(levelAt(planes[p], rowBytes, bits, x, y), byte >= 128 ? (1u << bits) - 1 : 0)
                                    << "bits " << bits << ", width " << width << ", ink " << int(kind) << ", plane " << p
                                    << ", line " << y << ", pixel " << x;
                            }
                            // The row's padding past its last pixel stays clear.
                            for (uint32_t x = width; x < rowBytes * 8 / bits; ++x)
                                ASSERT_EQ(levelAt(planes[p], rowBytes, bits, x, y), 0u) << "padding of width " << width;
                        }
                }
}

// A transfer under which white paper is ink: every pixel gets a light cyan of 200.
uint32_t inkedPaper(SorterDC*, const uint8_t*, uint8_t* dst, uint16_t width, uint16_t rows)
{
    for (size_t n = 0; n < size_t{width} * rows; ++n) std::memcpy(dst + 4 * n, "\xC8\0\0\0", 4);
    return 1;
}

// The renderer's own path converts and screens a few rows at a time, and only the columns drawing
// marked; the planes must be those of converting the whole band and then screening it, whatever
// the band sizes, the marks and the transfer.
TEST(ConvertAndScreenBand, GivesThePlanesOfConvertingTheWholeBandFirst)
{
    std::mt19937 rng(5);
    struct Case {
        uint16_t width, height, pageHeight;  // band size; the page ends inside the band when shorter
        uint8_t exponent;
        bool blackOnly;
        ColorTransferFn transfer;
        bool markAll;  // a writer that does not say where it wrote
    };
    for (const Case& c : {Case{5000, 7, 7, 1, false, ColorTransferPlain, false},
                          Case{5000, 7, 7, 1, false, ColorTransferPlain, true},
                          Case{100, 400, 400, 0, false, ColorTransferPlain, false},
                          Case{100, 400, 250, 2, false, ColorTransferPlain, false},
                          Case{37, 900, 900, 1, true, ColorTransferPlain, false},
                          Case{333, 200, 200, 1, false, ColorTransferAdjusted, false},
                          Case{333, 200, 200, 1, false, ColorTransferAdjusted, true},
                          Case{333, 20, 20, 0, true, ColorTransferAdjusted, false},
                          Case{200, 30, 30, 0, false, inkedPaper, false},
                          Case{3, 50000, 50000, 0, false, ColorTransferPlain, false}}) {
        auto dc = band(c.width, c.height, c.exponent, c.blackOnly, c.pageHeight);
        meta::PageInfo::wSaturation::write(dc->PageInfo.data(), 70);
        ResetColorState(*dc);
        SetColorAdjust(*dc, 40, 50, 60, 55, 45);
        dc->bCacheOn = 1;
        ASSERT_EQ(ColorCacheControl(*dc, 1, 70), 1u);
        const size_t pixels = size_t{c.width} * c.height, rowBytes = (c.width * (1u << c.exponent) + 31) / 32 * 4;
        // Rows of white paper, of paper with sparse marks, and of noise between two columns, any
        // tag on paper; each drawn row marked from its first to its last drawn pixel.
        std::vector<uint8_t> rgb(pixels * 4);
        for (uint32_t y = 0; y < c.height; ++y) {
            uint32_t from = static_cast<uint32_t>(rng() % c.width), to = static_cast<uint32_t>(rng() % (c.width + 1));
            if (from > to) std::swap(from, to);
            uint32_t left = c.width, right = 0;
            for (uint32_t x = 0; x < c.width; ++x) {
                uint8_t* px = &rgb[(size_t{y} * c.width + x) * 4];
                const bool drawn = y % 3 == 1 ? rng() % 97 == 0 : y % 3 == 2 && x >= from && x < to;
                for (int b = 0; b < 3; ++b) px[b] = drawn ? static_cast<uint8_t>(rng()) : 0xFF;
                px[3] = static_cast<uint8_t>(rng());
                if (drawn) left = std::min(left, x), right = x + 1;
            }
            dc->drawnArea.mark(y, y + 1, left, right);
        }
        if (c.markAll) dc->drawnArea.markAll();
        std::vector<uint8_t> whole(pixels * 4), expected[4], work(pixels * 4), got[4];
        c.transfer(dc.get(), rgb.data(), whole.data(), c.width, c.height);
        for (auto& p : expected) p.assign(rowBytes * c.height, 0xEE);
        RastHalftone_ben(*dc, whole.data(), expected[0].data(), expected[1].data(), expected[2].data(), expected[3].data());
        for (auto& p : got) p.assign(rowBytes * c.height, 0xEE);
        uint8_t* const planes[4] = {got[0].data(), got[1].data(), got[2].data(), got[3].data()};
        ConvertAndScreenBand(*dc, c.transfer, rgb.data(), work.data(), planes);
        for (int p = 0; p < 4; ++p)
            EXPECT_TRUE(got[p] == expected[p]) << "width " << c.width << ", mark all " << c.markAll << ", plane " << p;

        // As the band end calls it: the same planes, and what was converted is white afterwards
        // and no longer marked. A band marked whole is left to the band reset.
        for (auto& p : got) p.assign(rowBytes * c.height, 0xEE);
        ConvertAndScreenBand(*dc, c.transfer, rgb.data(), work.data(), planes, true);
        for (int p = 0; p < 4; ++p) EXPECT_TRUE(got[p] == expected[p]) << "whitening after, plane " << p;
        const bool whitens = !c.markAll && c.transfer != inkedPaper;
        for (uint32_t y = 0; y < std::min(c.height, c.pageHeight); ++y) {
            const auto [left, right] = dc->drawnArea.columns(y, c.width);
            if (whitens) EXPECT_GE(left, right) << "row " << y << " still marked";
            for (uint32_t x = 0; x < c.width && whitens; ++x)
                ASSERT_EQ(std::memcmp(&rgb[(size_t{y} * c.width + x) * 4], "\xFF\xFF\xFF", 3), 0) << x << "," << y;
        }
        EXPECT_EQ(dc->drawnArea.whole(), c.markAll);
        ColorCacheControl(*dc, 0, 0);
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
        meta::PageInfo::bitPerColor::write(dc->PageInfo.data(), 2);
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
    meta::PageInfo::bitPerColor::write(dc->PageInfo.data(), 1);
    meta::PageInfo::wBitsMode::write(dc->PageInfo.data(), 1);  // 2-bit matrices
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
