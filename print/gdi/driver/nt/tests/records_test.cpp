// Meta commands and the Graph Data codings: exact bytes for the edge cases, and round trips through
// pmdump's reader of the same records.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graph_coding.h"
#include "mcmd.h"
#include "meta_dump.h"

namespace {

using driver::MCMD_RECORD;

// Checks the encoders for meta commands, pixel lists and span columns in two ways. Hand-written
// cases compare the output with literal bytes, which fixes the exact form chosen at each edge
// case. Seeded random cases are coded, decoded by pmdump's independent reader and compared with
// the input. Both list coders return the number of bytes written, and 0 when they refuse the
// input.
struct CommandCase {
    const char* what;
    MCMD_RECORD cmd;
    MCMD_RECORD bytes;
};

TEST(MetaCommands, EveryOpcodePutsItsOperandsAtTheirBytes)
{
    // Operands wider than a byte are stored low byte first. Some counts are stored less one, so
    // the span array's 256 fits a byte as 255 and its 3 becomes 2. A band end keeps the low 16
    // bits of its first argument: 150000 is 0x249F0 and is stored as F0 49, while the second byte
    // turns to 1 at 150001.
    const CommandCase cases[] = {
        {"colour", driver::mcmdColorRop(0xE2, 1, 2, 0x00112233), {0x11, 0xE2, 1, 2, 0x33, 0x22, 0x11, 0x00}},
        {"brush reference", driver::mcmdColorRop(0x22, 0, 1, driver::brushReference(2, 3)), {0x11, 0x22, 0, 1, 3, 0, 0, 2}},
        {"bitblt", driver::mcmdBitBlt(4, 0x00012345), {0x22, 4, 0, 0, 0x45, 0x23, 0x01, 0}},
        {"pixel", driver::mcmdPixel(200, 0x0102, 17), {0x33, 200, 0x02, 0x01, 17, 0, 0, 0}},
        {"span column", driver::mcmdScanline0(5, 9, 0x40000), {0x44, 5, 9, 0, 0, 0, 4, 0}},
        {"span array", driver::mcmdScanline1(7, 256, 3, 21), {0x55, 7, 255, 2, 21, 0, 0, 0}},
        {"rectangle", driver::mcmdRectangle(250, 6, 0x0310, 0x00A0), {0x77, 0, 250, 5, 0x10, 0x03, 0xA0, 0}},
        {"band end at 150000", driver::mcmdBandEnd(150000, 3, 0x10018), {0x7F, 0, 3, 0, 0x18, 0, 0xF0, 0x49}},
        {"heavy band end", driver::mcmdBandEnd(150001, 0, 0), {0x7F, 1, 0, 0, 0, 0, 0xF1, 0x49}},
        {"text", driver::mcmdText(0x01234567, 0x0102, 0x0304), {0x81, 0x67, 0x45, 0x23, 0x02, 0x01, 0x04, 0x03}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cmd, c.bytes) << c.what;
    // The text command has three bytes beside the opcode for this value, so its top byte, 0x01,
    // shares the first byte, 0x81. textOffset has to put all four back together.
    EXPECT_EQ(driver::textOffset(driver::mcmdText(0x01234567, 0, 0)), 0x01234567u);
}

TEST(MetaCommands, MixesMapToTheirTernaryCodes)
{
    // Each hex digit steps through 2, 6, A, E, the low one with every mix and the high one with
    // every fourth. Mix 6 is index 5, one group of four and one over, so 0x66.
    const uint8_t expected[16] = {0x22, 0x26, 0x2A, 0x2E, 0x62, 0x66, 0x6A, 0x6E, 0xA2, 0xA6, 0xAA, 0xAE, 0xE2, 0xE6, 0xEA, 0xEE};
    for (int mix = 1; mix <= 16; ++mix)
        EXPECT_EQ(driver::mixToRop(mix), expected[mix - 1]) << mix;
    // Mixes outside 1 to 16 give 0, a code the table does not contain.
    EXPECT_EQ(driver::mixToRop(0), 0);
    EXPECT_EQ(driver::mixToRop(17), 0);
    EXPECT_EQ(driver::transparentBrushRop(0xE2), 0xA2);
    EXPECT_EQ(driver::textRop(0x0D0D), 0x0C);
    EXPECT_EQ(driver::textRop(0x0D), 0xE2);
    // A nonzero top byte is not enough to make a reference: 9 there counts as one and 1 does not.
    EXPECT_TRUE(driver::isBrushReference(0x09000001));
    EXPECT_FALSE(driver::isBrushReference(0x00FFFFFF));
    EXPECT_FALSE(driver::isBrushReference(0x01000001));
}

std::vector<uint8_t> codedPixels(std::vector<driver::PixelPoint> points)
{
    // The coder writes its bytes over the points themselves, so the list is taken by value and
    // read back as raw bytes.
    size_t n = driver::codePixelList(points.data(), points.size());
    auto* bytes = reinterpret_cast<const uint8_t*>(points.data());
    return {bytes, bytes + n};
}

TEST(PixelList, RunsAndJumpsTakeTheirShortestForms)
{
    struct Case {
        const char* what;
        std::vector<driver::PixelPoint> points;
        std::vector<uint8_t> coded;
    };
    std::vector<driver::PixelPoint> run300, run28;
    // The inclusive bound makes 301 points, hence 300 steps.
    for (int i = 0; i <= 300; ++i)
        run300.push_back({static_cast<int16_t>(10 + i), 4});
    for (int i = 0; i <= 28; ++i)
        run28.push_back({static_cast<int16_t>(10 - i), static_cast<uint16_t>(4 + i)});
    // The list opens with the first x as 16 bits; the first y is not stored. In a run byte the top
    // three bits give the direction and the low five a small count: 0x02 is two steps right, 0xA1
    // one step down. Low bits 0x1C put the count in a following byte, as for 28, and 0x1D in two,
    // as for 300 (2C 01). In the longer jumps, 0x1E is followed by a byte distance and 0x1F by a
    // 16-bit one, each with a byte for the rows.
    const Case cases[] = {
        {"one pixel", {{-3, 0}}, {0xFD, 0xFF}},
        {"300 steps right", run300, {10, 0, 0x1D, 0x2C, 0x01}},
        {"28 steps down-left", run28, {10, 0, 0xFC, 28}},
        {"repeated point", {{5, 1}, {5, 1}}, {5, 0, 0xE0, 0x00}},
        {"short jump up-right", {{5, 9}, {8, 1}}, {5, 0, 0x60, 0x38}},
        {"byte jump left", {{300, 9}, {100, 9}}, {0x2C, 0x01, 0x3E, 200, 0}},
        {"word jump down-right", {{0, 0}, {1000, 255}}, {0, 0, 0xDF, 0xE8, 0x03, 255}},
        {"turn", {{0, 0}, {1, 0}, {2, 0}, {2, 1}}, {0, 0, 0x02, 0xA1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codedPixels(c.points), c.coded) << c.what;
}

TEST(PixelList, PixelsMoreThanABandApartAreRefused)
{
    // A jump carries its row distance in one byte, so 255 is the largest step and 256 cannot be
    // coded.
    std::vector<driver::PixelPoint> points{{0, 0}, {0, 256}};
    EXPECT_EQ(driver::codePixelList(points.data(), points.size()), 0u);
}

TEST(PixelList, CodedListsReadBackToTheSamePixels)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<driver::PixelPoint> points;
        int x = 100, y = 0;
        const int n = 1 + rng() % 400;
        for (int i = 0; i < n; ++i) {
            // The four choices produce steps to a neighbour, repeated points, jumps along the row
            // and runs to the right, so the coder's forms get mixed within one list.
            switch (rng() % 4) {
            case 0: x += static_cast<int>(rng() % 3) - 1; y += static_cast<int>(rng() % 2); break;
            case 1: break;
            case 2: x += static_cast<int>(rng() % 2000) - 1000; break;
            default: x += 1; break;
            }
            // Keeps the whole list within 256 rows, as the coder requires; adding 512 below shows
            // that the rows are relative to the first.
            y = std::min(y, 255);
            points.push_back({static_cast<int16_t>(x), static_cast<uint16_t>(y + 512)});
        }
        // Coding overwrites points, so the comparison needs this copy.
        const auto original = points;
        const size_t n2 = driver::codePixelList(points.data(), points.size());
        ASSERT_GT(n2, 0u);
        // The code must fit in the array it replaces, at four bytes a point.
        ASSERT_LE(n2, 4 * original.size());
        std::vector<pmdump::Pixel> read;
        size_t fault = 0;
        ASSERT_TRUE(pmdump::decodePixelList({reinterpret_cast<const uint8_t*>(points.data()), n2}, original[0].y, read, fault));
        ASSERT_EQ(read.size(), original.size());
        for (size_t i = 0; i < read.size(); ++i) {
            ASSERT_EQ(read[i].x, original[i].x) << round << ":" << i;
            ASSERT_EQ(read[i].y, original[i].y) << round << ":" << i;
        }
    }
}

std::vector<uint8_t> codedColumn(const std::vector<driver::SpanEdges>& spans, size_t capacity = 4096)
{
    std::vector<uint8_t> out(capacity);
    // A refused column returns 0 and so comes back as an empty vector.
    out.resize(driver::codeSpanColumn(spans.data(), spans.size(), 1, out.data(), capacity));
    return out;
}

TEST(SpanColumn, ChangesAndRepeatsTakeTheirForms)
{
    std::vector<driver::SpanEdges> same20(20, {10, 30});
    std::vector<driver::SpanEdges> same15(15, {10, 30});
    // The first span is stored raw in four bytes. Up to three equal lines the repeats fit the code
    // byte, 0x82 for two; 14 and 19 need 0x8E and a count byte.
    EXPECT_EQ(codedColumn(same20), (std::vector<uint8_t>{10, 0, 30, 0, 0x8E, 19}));
    EXPECT_EQ(codedColumn(same15), (std::vector<uint8_t>{10, 0, 30, 0, 0x8E, 14}));
    EXPECT_EQ(codedColumn({{10, 30}, {10, 30}, {10, 30}}), (std::vector<uint8_t>{10, 0, 30, 0, 0x82}));
    // A widening triangle: one change, then repeats of it.
    EXPECT_EQ(codedColumn({{10, 30}, {9, 31}, {8, 32}, {7, 33}}), (std::vector<uint8_t>{10, 0, 30, 0, 0xF1, 0x82}));
    // Changes too large for four bits follow as 16-bit values: 0x80 brings the left edge's 100
    // alone, 0x8F both edges' changes, 0 and 1000.
    EXPECT_EQ(codedColumn({{0, 10}, {100, 10}, {100, 1010}}),
              (std::vector<uint8_t>{0, 0, 10, 0, 0x80, 100, 0, 0x8F, 0, 0, 0xE8, 0x03}));
}

TEST(SpanColumn, ColumnsNotShorterThanTheRawSpansAreLeftToTheSpanArray)
{
    std::vector<driver::SpanEdges> jagged{{0, 10}, {100, 1000}, {0, 10}};
    // Twelve bytes is the raw size of three spans. The jagged column needs 4 + 5 + 5 = 14 and is
    // refused; the steady one needs 4 + 1 = 5.
    std::vector<uint8_t> out(12);
    EXPECT_EQ(driver::codeSpanColumn(jagged.data(), jagged.size(), 1, out.data(), out.size()), 0u);
    std::vector<driver::SpanEdges> steady(3, {0, 10});
    EXPECT_EQ(driver::codeSpanColumn(steady.data(), steady.size(), 1, out.data(), out.size()), 5u);
}

TEST(SpanColumn, CodedColumnsReadBackToTheSameSpans)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        // Column 1 of a three-span batch.
        const size_t lines = 1 + rng() % 600;
        // Spans of one line lie side by side, so column 1 of line i is at 3 * i + 1. The other
        // columns stay zero, and a wrong stride would show up as zeros.
        std::vector<driver::SpanEdges> batch(3 * lines);
        int left = 500, right = 700;
        for (size_t i = 0; i < lines; ++i) {
            // About two lines in three repeat the span before, giving runs; the rest mix small
            // changes with large jumps of the right edge.
            if (rng() % 3 == 0) {
                left += static_cast<int>(rng() % 15) - 7;
                right += rng() % 5 == 0 ? static_cast<int>(rng() % 4000) - 2000 : 1;
            }
            batch[3 * i + 1] = {static_cast<int16_t>(left), static_cast<int16_t>(right)};
        }
        // A line takes at most five coded bytes, so this buffer is large enough that no column is
        // refused for its size.
        std::vector<uint8_t> out(8 * lines + 8);
        const size_t n = driver::codeSpanColumn(batch.data() + 1, lines, 3, out.data(), out.size());
        ASSERT_GT(n, 0u);
        std::vector<pmdump::Span> read;
        size_t fault = 0;
        ASSERT_TRUE(pmdump::decodeSpanColumn({out.data(), n}, 0, read, fault));
        ASSERT_EQ(read.size(), lines);
        for (size_t i = 0; i < lines; ++i) {
            ASSERT_EQ(read[i].left, batch[3 * i + 1].left) << round << ":" << i;
            ASSERT_EQ(read[i].right, batch[3 * i + 1].right) << round << ":" << i;
        }
    }
}

}  // namespace
