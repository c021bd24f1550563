// The ternary raster-operation engine over every code, both brush kinds and the row edges.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "rop3.h"

namespace render {
namespace {

constexpr uint32_t kP = 0xF0F0F0, kS = 0xCCCCCC, kD = 0xAAAAAA;

// Runs one code over a row of n pixels followed by a guard pixel.
std::vector<uint32_t> runRow(uint8_t rop, uint32_t brush, const uint32_t* patternRow, uint32_t patternWidth,
                             uint32_t n, uint32_t x = 0, uint32_t dstPixel = kD | 0x7F000000)
{
    std::vector<uint32_t> src(n + 1, kS | 0x55000000), dst(n + 1, dstPixel);
    dst[n] = 0x12345678;
    RopBltArgs args;
    args.source = src.data();
    args.destination = dst.data();
    args.rop = rop;
    args.patternRow = patternRow;
    args.patternWidth = patternWidth;
    args.brushColor = brush;
    args.count = n;
    args.x = x;
    EXPECT_EQ(Rop3Blt24(&args), 1);
    EXPECT_EQ(dst[n], 0x12345678u) << "guard pixel written by code " << int(rop);
    dst.pop_back();
    return dst;
}

TEST(Rop3Blt24, EveryCodeIsItsOwnTruthTableWithSolidAndPatternBrushes)
{
    const uint32_t onePattern[1] = {kP};
    for (unsigned code = 0; code < 256; ++code) {
        uint8_t rop = static_cast<uint8_t>(code);
        uint32_t expected = code * 0x010101u;
        if (rop == 0xFF) expected = 0xFFFFFFFF;
        if (rop == 0xAA) expected = kD | 0x7F000000;  // the pixel and its tag stay
        for (bool pattern : {false, true}) {
            auto row = pattern ? runRow(rop, 0x02000001, onePattern, 1, 5) : runRow(rop, kP, nullptr, 0, 5);
            for (uint32_t px : row)
                ASSERT_EQ(px, expected) << std::hex << "code " << code << (pattern ? " pattern" : " solid");
        }
    }
}

// The result of one code for one pixel, bit by bit from the code's truth table.
uint32_t truthTable(uint8_t rop, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t r = 0;
    for (int b = 0; b < 24; ++b) {
        unsigned index = (p >> b & 1) << 2 | (s >> b & 1) << 1 | (d >> b & 1);
        r |= uint32_t(rop >> index & 1) << b;
    }
    return r;
}

TEST(Rop3Blt24, RowLoopsMatchTheTruthTableOverLongRowsAndEveryPatternPhase)
{
    // Rows longer than the brush runs the pattern loops replicate, patterns of odd widths entered at
    // any column, and one pattern with a transparent entry; operands carry tags that must not leak.
    std::mt19937 rng(7);
    const uint32_t n = 1100;
    std::vector<uint32_t> src(n), before(n);
    for (auto& v : src) v = rng();
    for (auto& v : before) v = rng();
    std::vector<uint32_t> narrow = {0x01ABCDEF}, odd = {uint32_t(rng()), uint32_t(rng() & 0xFFFFFF), uint32_t(rng())};
    std::vector<uint32_t> wide(13), holed = {0x00123456, 0xFF000000, 0x02FEDCBA, 0xFF000000, 0x000000FF};
    for (auto& v : wide) v = rng();
    struct Brush {
        uint32_t word;
        const std::vector<uint32_t>* pattern;
        uint32_t x;
    };
    const Brush brushes[] = {{0x0055AA33, nullptr, 0}, {0x02000001, &narrow, 3}, {0x03000001, &odd, 1000},
                             {0x09000001, &wide, 7}, {0x02000001, &holed, 2}};
    for (unsigned code = 0; code < 256; ++code) {
        const uint8_t rop = static_cast<uint8_t>(code);
        for (const Brush& brush : brushes) {
            std::vector<uint32_t> dst = before;
            RopBltArgs args;
            args.source = src.data();
            args.destination = dst.data();
            args.rop = rop;
            args.brushColor = brush.word;
            args.patternRow = brush.pattern ? brush.pattern->data() : nullptr;
            args.patternWidth = brush.pattern ? static_cast<uint32_t>(brush.pattern->size()) : 0;
            args.count = n;
            args.x = brush.x;
            Rop3Blt24(&args);
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t p = brush.pattern ? (*brush.pattern)[(brush.x + i) % brush.pattern->size()] : brush.word;
                uint32_t expected = truthTable(rop, p, src[i], before[i]);
                if (rop == 0xFF) expected = 0xFFFFFFFF;
                bool keeps = rop == 0xAA || (brush.pattern && p == 0xFF000000 && ropReadsBrush(rop) && rop != 0x00 &&
                                             rop != 0xFF);
                if (keeps) expected = before[i];
                ASSERT_EQ(dst[i], expected) << std::hex << "code " << code << " brush " << brush.word << " width "
                                            << args.patternWidth << std::dec << " pixel " << i;
            }
        }
    }
}

TEST(Rop3Blt24, ComputedPixelsGetTagZeroWhateverTheOperandTags)
{
    auto row = runRow(0xCC, 0, nullptr, 0, 3, 0, 0x02FFFFFF);
    for (uint32_t px : row) EXPECT_EQ(px, kS);
}

TEST(Rop3Blt24, BrushKindFollowsTheColourWordTopByte)
{
    const uint32_t pattern[1] = {0x123456};
    struct Case {
        uint32_t word;
        uint32_t expected;
    };
    // Top byte 1 and 10 are solid colours (bits 0-23); 2 and 9 name the pattern.
    for (Case c : {Case{0x01ABCDEF, 0xABCDEF}, Case{0x0AABCDEF, 0xABCDEF}, Case{0x02000001, 0x123456},
                   Case{0x09000001, 0x123456}}) {
        auto row = runRow(0xF0, c.word, pattern, 1, 2);
        EXPECT_EQ(row[0], c.expected) << std::hex << c.word;
    }
}

TEST(Rop3Blt24, PatternColumnsFollowTheBandColumn)
{
    const uint32_t pattern[4] = {0x10, 0x11, 0x12, 0x13};
    auto row = runRow(0xF0, 0x02000001, pattern, 4, 6, 6);
    EXPECT_EQ(row, (std::vector<uint32_t>{0x12, 0x13, 0x10, 0x11, 0x12, 0x13}));
}

TEST(Rop3Blt24, TransparentPatternEntriesLeaveTheDestination)
{
    const uint32_t pattern[2] = {0xFF000000, 0x000011};
    auto row = runRow(0xF0, 0x02000001, pattern, 2, 2, 0, 0x01ABCDEF);
    EXPECT_EQ(row, (std::vector<uint32_t>{0x01ABCDEF, 0x000011}));
}

TEST(Rop3Blt24, CountZeroWritesNothing)
{
    auto row = runRow(0x00, 0, nullptr, 0, 0);
    EXPECT_TRUE(row.empty());
}

TEST(Rop3Blt24, CodesThatIgnoreAnOperandNeverReadIt)
{
    // No source row and no pattern row for codes that read neither.
    std::array<uint32_t, 2> dst{kD, kD};
    RopBltArgs args;
    args.destination = dst.data();
    args.count = 2;
    args.brushColor = 0x02000001;  // a pattern brush without a pattern: 0x55 does not read it
    args.rop = 0x55;
    Rop3Blt24(&args);
    EXPECT_EQ(dst[0], 0x555555u);
    // A code that reads the missing pattern draws nothing.
    args.rop = 0x5A;
    Rop3Blt24(&args);
    EXPECT_EQ(dst[1], 0x555555u);
}

}  // namespace
}  // namespace render
