// Bit-block transfers of all five layouts from netpbm fixtures: copies, sampling, clipping and the glyph mask.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blit.h"
#include "meta_commands.h"
#include "rop3.h"
#include "run_program.h"
#include "sorter_dc.h"

namespace render {
namespace {

// A netpbm image read from the tool's output: width, height, maxval and the raster after the header.
struct Pnm {
    uint32_t width = 0, height = 0;
    std::string raster;
};

Pnm netpbm(const std::vector<std::string>& argv)
{
    auto outcome = ps::fs::test::run(argv);
    EXPECT_EQ(outcome.exitCode, 0) << argv[0];
    std::istringstream in(outcome.out);
    std::string magic;
    Pnm image;
    in >> magic >> image.width >> image.height;
    if (magic != "P4") {
        int maxval;
        in >> maxval;
    }
    in.get();
    image.raster.assign(std::istreambuf_iterator<char>(in), {});
    return image;
}

// A BitBlt entry: the 44-byte head, then the source rows.
struct Entry {
    uint16_t x = 0, y = 0, width = 0, rows = 0, srcWidth = 0, srcRows = 0;
    uint32_t colorA = 0, colorB = 0;
    float stepX = 1, stepY = 1, startX = 0, startY = 0;
    std::string source;

    std::string bytes() const
    {
        using E = meta::BitBltRecord;
        std::string head(E::size, '\0');
        auto* h = reinterpret_cast<uint8_t*>(head.data());
        E::wX::write(h, x);
        E::wY::write(h, y);
        E::wWidth::write(h, width);
        E::wHeight::write(h, rows);
        E::wUnits::write(h, srcWidth);
        E::wRows::write(h, srcRows);
        E::dwColorOne::write(h, colorA);
        E::dwColorZero::write(h, colorB);
        E::fScaleX::write(h, stepX);
        E::fScaleY::write(h, stepY);
        E::fStartX::write(h, startX);
        E::fStartY::write(h, startY);
        return head + source;
    }
};

// P4 rows are padded to bytes; layouts 1 and 2 want rows of whole 16-bit words.
std::string wordRows(const Pnm& pbm)
{
    size_t in = (pbm.width + 7) / 8, out = (pbm.width + 15) / 16 * 2;
    std::string rows;
    for (uint32_t r = 0; r < pbm.height; ++r) rows += pbm.raster.substr(r * in, in) + std::string(out - in, '\0');
    return rows;
}

class Blit : public ::testing::Test {
protected:
    static constexpr uint16_t W = 64, H = 16;
    std::unique_ptr<SorterDC> dc = std::make_unique<SorterDC>();
    std::vector<uint32_t> band = std::vector<uint32_t>(W * H, 0xFFFFFFFF);
    std::string block;

    void SetUp() override
    {
        dc->wBandWidth = W;
        dc->wBandHeight = H;
        ASSERT_TRUE(dc->rowBuffers[0].reallocate(65536));
        ASSERT_TRUE(dc->rowBuffers[1].reallocate(65536));
        dc->bRop3 = 0xCC;
    }
    int draw(uint8_t layout, const Entry& e, uint32_t bandNo = 0)
    {
        block = std::string(meta::kBlockTags[1]) + e.bytes();
        auto& cursor = dc->blocks[static_cast<int>(meta::Block::BitBlt)];
        cursor.data = reinterpret_cast<const uint8_t*>(block.data());
        cursor.length = static_cast<uint32_t>(block.size());
        uint8_t command[8] = {meta::MCMD_OP_BITBLT, layout, 0, 0};
        meta::setU32(command, 4, meta::kTagSize);
        return McmdBitBlt(*dc, command, bandNo, reinterpret_cast<uint8_t*>(band.data()));
    }
    uint32_t at(uint32_t x, uint32_t y) const { return band[y * W + x]; }
};

TEST_F(Blit, OneToOneCopiesFollowEachLayoutsByteOrder)
{
    Pnm pbm = netpbm({"/usr/bin/pbmmake", "-g", "20", "3"});
    Pnm pgm = netpbm({"/usr/bin/pgmramp", "-lr", "16", "4"});
    Pnm ppm = netpbm({"/usr/bin/ppmpat", "-g2", "-randomseed=1", "8", "4"});
    const uint32_t a = 0x112233, b = 0x445566;
    struct Case {
        uint8_t layout;
        Entry entry;
        uint32_t width, rows;
        std::function<uint32_t(uint32_t, uint32_t)> expected;
    };
    auto pbmBit = [&](uint32_t x, uint32_t y) { return (pbm.raster[y * 3 + x / 8] >> (7 - x % 8)) & 1; };
    std::vector<Case> cases = {
        {1, {.width = 20, .rows = 3, .colorA = a, .colorB = b, .source = wordRows(pbm)}, 20, 3,
         [&](uint32_t x, uint32_t y) { return pbmBit(x, y) ? 0x332211u : 0x665544u; }},
        {2, {.width = 20, .rows = 3, .colorA = a, .colorB = b, .source = wordRows(pbm)}, 20, 3,
         [&](uint32_t x, uint32_t y) { return pbmBit(x, y) ? 0xFFFFFFFFu : a | 0x02000000u; }},  // 0 bits are glyph ink
        {3, {.width = 16, .rows = 4, .srcWidth = 16, .srcRows = 4, .source = pgm.raster}, 16, 4,
         [&](uint32_t x, uint32_t y) { return uint8_t(pgm.raster[y * 16 + x]) * 0x010101u; }},
        {4, {.width = 8, .rows = 4, .srcWidth = 8, .srcRows = 4, .source = ppm.raster}, 8, 4,
         [&](uint32_t x, uint32_t y) {
             const auto* s = reinterpret_cast<const uint8_t*>(ppm.raster.data()) + (y * 8 + x) * 3;
             return uint32_t(s[2]) | uint32_t(s[1]) << 8 | uint32_t(s[0]) << 16;
         }},
        {5, {.width = 20, .rows = 3, .srcWidth = 20, .srcRows = 3, .colorA = a, .colorB = b, .source = pbm.raster}, 20, 3,
         [&](uint32_t x, uint32_t y) { return pbmBit(x, y) ? a : b; }},
    };
    for (const Case& c : cases) {
        std::fill(band.begin(), band.end(), 0xFFFFFFFF);
        Entry e = c.entry;
        e.x = 5;
        e.y = 2;
        ASSERT_EQ(draw(c.layout, e), 1) << int(c.layout);
        for (uint32_t y = 0; y < c.rows; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(at(5 + x, 2 + y), c.expected(x, y)) << "layout " << int(c.layout) << " at " << x << "," << y;
        EXPECT_EQ(at(4, 2), 0xFFFFFFFFu);
        EXPECT_EQ(at(5 + c.width, 2), 0xFFFFFFFFu);
        EXPECT_EQ(at(5, 2 + c.rows), 0xFFFFFFFFu);
    }
}

TEST_F(Blit, ScaledLayoutsSampleByRunningSums)
{
    Pnm pgm = netpbm({"/usr/bin/pgmramp", "-lr", "16", "4"});
    auto grey = [&](uint32_t x, uint32_t y) { return uint8_t(pgm.raster[y * 16 + x]) * 0x010101u; };
    // 2:1 takes every second column and row; 1:2 takes each twice.
    Entry shrink{.width = 8, .rows = 2, .srcWidth = 16, .srcRows = 4, .stepX = 2, .stepY = 2, .source = pgm.raster};
    ASSERT_EQ(draw(3, shrink), 1);
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(at(x, 1), grey(2 * x, 2));
    Entry grow{.width = 32, .rows = 8, .srcWidth = 16, .srcRows = 4, .stepX = 0.5, .stepY = 0.5, .source = pgm.raster};
    ASSERT_EQ(draw(3, grow), 1);
    for (uint32_t x = 0; x < 32; ++x) EXPECT_EQ(at(x, 7), grey(x / 2, 3));
    // Rows past the source repeat its last row.
    Entry past{.width = 16, .rows = 6, .srcWidth = 16, .srcRows = 4, .startY = 2, .source = pgm.raster};
    ASSERT_EQ(draw(3, past), 1);
    for (uint32_t y = 2; y < 6; ++y) EXPECT_EQ(at(7, y), grey(7, 3)) << y;
}

TEST_F(Blit, RgbStartOfOneMeansColumnZero)
{
    std::string rgb = {'\x10', '\x20', '\x30', '\x40', '\x50', '\x60'};
    Entry e{.width = 1, .rows = 1, .srcWidth = 2, .srcRows = 1, .startX = 1.0f, .source = rgb};
    ASSERT_EQ(draw(4, e), 1);
    EXPECT_EQ(at(0, 0), 0x102030u);
}

// Columns come from the running sum of the step at every start and step: whole starts with unit
// steps (bitmaps the driver scaled itself) as well as fractions, and rows whose last column is the
// last byte the entry holds. The expected columns are summed here.
TEST_F(Blit, ColumnsFollowTheRunningSumAtEveryStartAndStep)
{
    struct Case {
        uint16_t width, srcWidth;
        float start, step;
    };
    std::vector<Case> cases;
    for (float start : {0.0f, 1.0f, 3.0f, 2.5f, 0.75f})
        for (float step : {1.0f, 0.5f, 2.0f, 0.3f, 1.0001f, 0.9999f}) cases.push_back({60, 200, start, step});
    cases.push_back({5, 8, 3.0f, 1.0f});  // the row's last pixel is the entry's last three bytes
    cases.push_back({1, 1, 0.0f, 1.0f});
    for (const Case& c : cases)
        for (uint8_t layout : {3, 4}) {
            std::string source(size_t{c.srcWidth} * (layout == 4 ? 3 : 1), '\0');
            for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 13 + 5);
            std::fill(band.begin(), band.end(), 0xFFFFFFFF);
            Entry e{.width = c.width, .rows = 1, .srcWidth = c.srcWidth, .srcRows = 1, .stepX = c.step, .startX = c.start,
                    .source = source};
            ASSERT_EQ(draw(layout, e), 1);
            double v = layout == 4 && c.start == 1.0f ? 0.0 : c.start;  // the RGB layout's 1.0 is column 0
            for (uint32_t x = 0; x < c.width; ++x, v += c.step) {
                const auto column = static_cast<uint16_t>(static_cast<int64_t>(std::trunc(v)));
                const auto* px = reinterpret_cast<const uint8_t*>(source.data()) + column * 3;
                const uint32_t expected = layout == 3 ? uint8_t(source[column]) * 0x010101u
                                                      : uint32_t(px[2]) | uint32_t(px[1]) << 8 | uint32_t(px[0]) << 16;
                ASSERT_EQ(at(x, 0), expected) << "layout " << int(layout) << ", start " << c.start << ", step " << c.step
                                              << ", width " << c.width << ", pixel " << x;
            }
        }
}

TEST_F(Blit, PlacementAndClippingTable)
{
    Pnm pbm = netpbm({"/usr/bin/pbmmake", "-b", "16", "17"});
    struct Case {
        uint16_t x, y, rows;
        int result;
        bool drawn;
    };
    for (Case c : {Case{W, 0, 1, 1, false}, Case{W + 1, 0, 1, 1, false}, Case{0, H + 1, 1, 1, false},
                   Case{0, 0, H, 1, true}, Case{0, 0, H + 1, 0, false}, Case{60, 0, 1, 1, true}}) {
        std::fill(band.begin(), band.end(), 0xFFFFFFFF);
        Entry e{.x = c.x, .y = c.y, .width = 16, .rows = c.rows, .colorA = 0, .colorB = 0, .source = wordRows(pbm)};
        EXPECT_EQ(draw(1, e), c.result) << c.x << "," << c.y << "," << c.rows;
        bool drawn = std::any_of(band.begin(), band.end(), [](uint32_t p) { return p != 0xFFFFFFFF; });
        EXPECT_EQ(drawn, c.drawn) << c.x << "," << c.y << "," << c.rows;
    }
    // A blit reaching past the right edge is cut there; its rows keep their uncut length.
    EXPECT_EQ(at(63, 0), 0u);
}

TEST_F(Blit, GlyphMaskInkRuleAndDirectPath)
{
    std::string rows = {'\xF0', '\x00'};  // columns 0-3 set
    // Colour words with a flag byte make the 1 bits ink.
    Entry flagged{.width = 8, .rows = 1, .colorA = 0x01000080, .colorB = 0, .source = rows};
    dc->bRop3 = 0x66;
    ASSERT_EQ(draw(2, flagged), 1);
    EXPECT_EQ(at(0, 0), 0x000080u ^ 0xFFFFFFu ^ 0u);  // ink colour A xor white, tag 0
    // Under 0x88 only ink pixels are painted, with colour A whatever it is, as glyph ink.
    std::fill(band.begin(), band.end(), 0xFFFFFFFF);
    dc->bRop3 = 0x88;
    Entry plain{.width = 8, .rows = 1, .colorA = 0x0000FF, .colorB = 0xFFFFFF, .source = rows};
    ASSERT_EQ(draw(2, plain), 1);
    EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);   // a 1 bit: not ink for plain colour words
    EXPECT_EQ(at(4, 0), 0x020000FFu);   // a 0 bit: ink, tag 2
}

TEST_F(Blit, PatternContinuesAcrossABandBoundary)
{
    // A 1 x 3 pattern: each page line has its own entry.
    ASSERT_TRUE(dc->pattern.reallocate(3 * 4));
    auto* p = reinterpret_cast<uint32_t*>(dc->pattern.data());
    p[0] = 0x000001, p[1] = 0x000002, p[2] = 0x000003;
    dc->dwPatternRowPixels = 1;
    dc->dwPatternRows = 3;
    dc->dwColorWord = 0x02000001;
    dc->bRop3 = 0xF0;
    std::string rgb(3, '\0');
    Entry e{.width = 1, .rows = 1, .srcWidth = 1, .srcRows = 1, .source = rgb};
    // Band 1 line 0 is page line 16: entry 16 mod 3 = 1.
    ASSERT_EQ(draw(4, e, 1), 1);
    EXPECT_EQ(at(0, 0), 0x000002u);
}

TEST_F(Blit, EntriesReadingPastTheBlockAreRefused)
{
    Entry e{.width = 8, .rows = 4, .srcWidth = 8, .srcRows = 4, .source = std::string(10, '\0')};
    EXPECT_EQ(draw(4, e), 0);
    Entry mono{.width = 16, .rows = 4, .source = std::string(2, '\0')};
    EXPECT_EQ(draw(1, mono), 0);
    EXPECT_EQ(draw(9, mono), 0);  // no such layout
}

}  // namespace
}  // namespace render
