// Drawing commands decoded from the driver's coordinate bytes: exact pixels, tags and log lines.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "base/text.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "rasgraf.h"
#include "raster_fixture.h"

namespace {

using rastertest::JobSetup;
using rastertest::RasterJob;
using Point = std::pair<uint32_t, uint32_t>;

// Runs small display lists through the band rasteriser and compares the resulting page pixels with
// sets worked out by hand. Most tests build a Drawing, which lays the commands into a page, loads
// it into a RasterJob and calls Sorter_Raster; the test then reads the fixture's page image and,
// where it matters, the log file. A drawn pixel holds its colour in the low 24 bits and a tag in
// the top byte, while 0xFFFFFFFF stands for a pixel left alone. The span operation tests skip the
// page and call the operation tables directly on a few pixels.
constexpr uint16_t kGraphWidth = 512, kGraphHeight = 512, kGraphBand = 256;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint8_t kCopy = 0xF0, kXor = 0x6A;  // PATCOPY; the XOR pen's ternary code

std::vector<Point> span(uint32_t y, uint32_t x0, uint32_t x1)
{
    std::vector<Point> points;
    for (uint32_t x = x0; x < x1; ++x) points.emplace_back(x, y);
    return points;
}

std::vector<Point> operator+(std::vector<Point> a, const std::vector<Point>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Low byte first, as the commands carry their coordinates. Negative values wrap to two's
// complement, so 300 becomes 2C 01 and -5 becomes FB FF, which lets the clamp cases place an edge
// left of the page.
std::vector<uint8_t> le16(int v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A page of two bands drawn with one display list, its log lines read back.
class Drawing {
public:
    // Everything runs here, so a test only inspects the finished object. The list and the page
    // options must agree on page and band height, and the log settings have to be in place before
    // Sorter_Raster for its messages to reach the file.
    explicit Drawing(const std::function<void(pagebuilder::DisplayList&)>& build, uint8_t watermarkFill = 0)
    {
        pagebuilder::DisplayList list(kGraphHeight, kGraphBand);
        build(list);
        pagebuilder::PageOptions options;
        options.pageWidth = kGraphWidth;
        options.pageHeight = kGraphHeight;
        options.bandHeight = kGraphBand;
        // gtest's fatal assertions return from the function and cannot be used in a constructor,
        // hence EXPECT: a refused page is recorded as a failure and the run goes on.
        EXPECT_TRUE(job.load(pagebuilder::buildPage(options, list), 1));
        job.dc().DbgLog = 1;
        job.dc().DbgLogPath = "C:\\raster.log";
        job.dc().bWatermarkFill = watermarkFill;
        result = render::Sorter_Raster(job.dc(), 0);
    }

    // Compares the whole word, so white drawn with a tag, 0x01FFFFFF, counts as drawn. The set
    // drops order and repeats, so overdrawing a point cannot be seen here.
    std::set<Point> drawn() const
    {
        std::set<Point> points;
        for (uint32_t y = 0; y < kGraphHeight; ++y)
            for (uint32_t x = 0; x < kGraphWidth; ++x)
                if (job.image.pixel(x, y) != 0xFFFFFFFF) points.emplace(x, y);
        return points;
    }
    uint32_t at(uint32_t x, uint32_t y) const { return job.image.pixel(x, y); }

    // The log's messages without their time stamps.
    std::vector<std::string> log() const
    {
        // If no log was written the stream fails to open, the loop never runs and the result is
        // empty, which is what the cases without messages expect.
        std::ifstream in(*ps::fs::toHostPath(u"C:\\raster.log"), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // The file is opened in binary mode, so the carriage return of a CRLF line end is
            // still there and would spoil the text comparison.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line.size() > 10 ? line.substr(10) : line);
        }
        return lines;
    }
    // Coordinate messages with the source line number taken out.
    std::vector<std::string> coordinateMessages() const
    {
        std::vector<std::string> out;
        const std::string source = "render/rasgraf ";
        for (const auto& line : log()) {
            // Keeps only lines of the form "render/rasgraf <digits> <text>" and returns the text,
            // so the expected messages stay valid when code moves within the source file. At least
            // one digit and a following space are required; other log lines are skipped.
            if (line.compare(0, source.size(), source) != 0) continue;
            size_t digits = source.size();
            while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
            if (digits > source.size() && digits < line.size() && line[digits] == ' ') out.push_back(line.substr(digits + 1));
        }
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the test root exists before the
    // job and outlives it.
    ps::fs::ScopedTestRoot root;
    // The default JobSetup has a band height of 256, the same as kGraphBand; a test with another
    // band height has to build its own RasterJob.
    RasterJob job{JobSetup{}};
    int result = 0;
};

// These strings are compared with the log byte for byte, so their spelling has to follow the
// logged text exactly.
const char* const kStartLow = "Error message:Strar X coordinate < 0";
const char* const kStartHigh = "Error message:Strar X coordinate > page width";
const char* const kLineHigh = "Error message:Strar Y coordinate > page height";
const char* const kEndLow = "Error message:End X coordinate < 0";
const char* const kEndHigh = "Error message:End X coordinate > page width";

// One row of the table. The pixels are compared as a set, but the messages must match in number
// and order.
struct DecoderCase {
    const char* name;
    std::function<void(pagebuilder::DisplayList&)> build;  // after a red copy colour in band 0
    std::vector<Point> pixels;
    std::vector<std::string> messages;
};

TEST(VectorCommands, DecodeTheDriversCoordinateBytesToExactPixels)
{
    // The start point is itself drawn: three unit steps from x 5 give four pixels, 5 to 8, and a
    // run count of 300 from x 0 gives 301. In span runs each change is added to the previous
    // edges, and byte changes are signed, so 0x02 and 0xFE turn 100-200 into 102-198.
    const DecoderCase cases[] = {
        {"pixel chain of three unit steps", [](auto& l) { l.pixels(0, 7, le16(5) + std::vector<uint8_t>{0x03}); },
         span(7, 5, 9), {}},
        {"pixel run with a u16 count", [](auto& l) { l.pixels(0, 2, le16(0) + std::vector<uint8_t>{0x1D} + le16(300)); },
         span(2, 0, 301), {}},
        {"pixel jumps: nibbles, bytes, a u16; a repeated point",
         [](auto& l) {
             // From (10, 20) the nibbles of 0x21 move right 2 and down 1, the bytes 3 and 4 lead
             // to (15, 25), and the u16 100 leads to (115, 25). The last jump stays on that point,
             // so only four pixels are expected.
             l.pixels(0, 20, le16(10) + std::vector<uint8_t>{0xC0, 0x21, 0xDE, 3, 4} +
                                 std::vector<uint8_t>{0x1F} + le16(100) + std::vector<uint8_t>{0, 0xE0, 0x00});
         },
         std::vector<Point>{{10, 20}, {12, 21}, {15, 25}, {115, 25}}, {}},
        {"pixel chain leaving the band on the left, the right, the bottom",
         [](auto& l) {
             l.pixels(0, 30, le16(1) + std::vector<uint8_t>{0x22});       // x 1, 0, -1 drawn at 0
             l.pixels(0, 31, le16(kGraphWidth - 2) + std::vector<uint8_t>{0x03});  // W-2, W-1, then ends
             l.pixels(0, 254, le16(40) + std::vector<uint8_t>{0xA3});     // lines 254, 255, then ends
         },
         span(30, 0, 2) + span(31, kGraphWidth - 2, kGraphWidth) + span(254, 40, 41) + span(255, 40, 41),
         {kStartLow, kStartHigh, kLineHigh}},
        {"span run with a nibble change", [](auto& l) { l.spanRun(0, 40, le16(10) + le16(20) + std::vector<uint8_t>{0x1F}); },
         span(40, 10, 20) + span(41, 11, 19), {}},
        {"span run: byte changes repeated three times",
         [](auto& l) { l.spanRun(0, 50, le16(100) + le16(200) + std::vector<uint8_t>{0x80, 0x02, 0xFE, 0x83}); },
         span(50, 100, 200) + span(51, 102, 198) + span(52, 104, 196) + span(53, 106, 194) + span(54, 108, 192), {}},
        {"span run: a repeat before any change, a counted repeat, u16 changes",
         [](auto& l) {
             l.spanRun(0, 60, le16(0) + le16(4) + std::vector<uint8_t>{0x81, 0x8E, 2, 0x8F} + le16(300) + le16(300));
         },
         span(60, 0, 4) + span(61, 0, 4) + span(62, 0, 4) + span(63, 0, 4) + span(64, 300, 304), {}},
        {"span run clamps", [](auto& l) {
             l.spanRun(0, 70, le16(-5) + le16(kGraphWidth + 5) + std::vector<uint8_t>{0x80, 100, 0});
             // An end below zero logs kEndLow and leaves the line empty.
             l.spanRun(0, 80, le16(10) + le16(-1));
             // A start past the width ends the matter: only kStartHigh is logged, although the end
             // lies outside as well.
             l.spanRun(0, 90, le16(kGraphWidth + 1) + le16(kGraphWidth + 2));
         },
         span(70, 0, kGraphWidth) + span(71, 95, kGraphWidth), {kStartLow, kEndHigh, kEndHigh, kEndLow, kStartHigh}},
        {"span run starting below the band", [](auto& l) { l.spanRun(0, 255, le16(0) + le16(2) + std::vector<uint8_t>{0x00}); },
         span(255, 0, 2), {}},
        {"span list of two spans on two lines",
         [](auto& l) { l.spanList(0, 100, 2, 2, le16(0) + le16(3) + le16(10) + le16(12) + le16(5) + le16(6) + le16(8) + le16(9)); },
         span(100, 0, 3) + span(100, 10, 12) + span(101, 5, 6) + span(101, 8, 9), {}},
        {"span list end left of its start draws nothing", [](auto& l) { l.spanList(0, 110, 1, 1, le16(20) + le16(10)); },
         {}, {}},
        {"span list stops at a span past the width",
         [](auto& l) { l.spanList(0, 120, 2, 1, le16(kGraphWidth + 10) + le16(kGraphWidth + 20) + le16(0) + le16(5)); }, {},
         {kStartHigh}},
        {"rectangle", [](auto& l) { l.rectangle(0, 3, 130, 4, 2); }, span(130, 3, 7) + span(131, 3, 7), {}},
        {"rectangle past the width is silent", [](auto& l) { l.rectangle(0, kGraphWidth + 1, 140, 4, 2); }, {}, {}},
        {"rectangle cut at the width and the band",
         [](auto& l) { l.rectangle(0, kGraphWidth - 2, 254, 10, 5); },
         span(254, kGraphWidth - 2, kGraphWidth) + span(255, kGraphWidth - 2, kGraphWidth), {}},
        {"binary code 10 leaves the band alone",
         [](auto& l) {
             // Replaces the red copy colour that the loop below sets before each case.
             l.colorRop(0, 0xAA, kRed);
             l.rectangle(0, 0, 150, 10, 1);
         },
         {}, {}},
    };
    for (const DecoderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d([&](pagebuilder::DisplayList& l) {
            // Set before the case's own commands, so a case adds only shapes unless it wants
            // another colour or code.
            l.colorRop(0, kCopy, kRed);
            c.build(l);
        });
        EXPECT_EQ(d.result, 1);
        std::set<Point> expected(c.pixels.begin(), c.pixels.end());
        EXPECT_EQ(d.drawn(), expected);
        // Tag 1 in the top byte over red, the value expected of every solid shape in the table.
        for (const Point& p : expected) EXPECT_EQ(d.at(p.first, p.second), 0x010000FFu);
        EXPECT_EQ(d.coordinateMessages(), c.messages);
    }
}

TEST(VectorCommands, WatermarkPaintsTheDotGridOrTheWholeArea)
{
    // The grid repeats every 12 pixels with dots of 4 x 4. In a 16 x 16 area, columns 0-3 and
    // 12-15 qualify, and likewise the rows, so 8 x 8 = 64 pixels are painted; with the fill flag
    // all 256 are. Watermark pixels carry tag 0.
    for (uint8_t fill : {0, 1}) {
        Drawing d(
            [](auto& l) {
                l.colorRop(0, 0x80, 0x808080, meta::mcmd::kFlagWatermark);
                l.rectangle(0, 0, 0, 16, 16);
            },
            fill);
        auto drawn = d.drawn();
        EXPECT_EQ(drawn.size(), fill ? 256u : 64u);
        for (const Point& p : drawn) {
            EXPECT_EQ(d.at(p.first, p.second), 0x00808080u);
            if (!fill) {
                EXPECT_TRUE(p.first % 12 < 4 && p.second % 12 < 4);
            }
        }
    }
}

TEST(VectorCommands, XorOverAClearedPixelGivesBlackTaggedByTheBandsRopFlag)
{
    // The cleared pixel's colour bits are all ones, so XOR with white leaves 0. Only the tag tells
    // the two runs apart: 0 when the band is marked with markRop, 1 otherwise.
    for (bool rop : {false, true}) {
        Drawing d([&](auto& l) {
            if (rop) l.markRop(0);
            l.colorRop(0, kXor, 0xFFFFFF);
            l.rectangle(0, 0, 0, 1, 1);
        });
        EXPECT_EQ(d.at(0, 0), rop ? 0x00000000u : 0x01000000u);
    }
}

TEST(GlyphText, ATallGlyphIsCutAtTheBandBoundary)
{
    // 40 rows of 16 pixels; row r has its bit (r % 16) set.
    std::vector<uint8_t> bitmap;
    for (int r = 0; r < 40; ++r) {
        // The leftmost pixel is the top bit and each row takes two bytes, high byte first: row 9
        // gives 0x0040, stored as 00 40.
        uint16_t bits = static_cast<uint16_t>(0x8000 >> (r % 16));
        bitmap.push_back(static_cast<uint8_t>(bits >> 8));
        bitmap.push_back(static_cast<uint8_t>(bits));
    }
    Drawing d([&](pagebuilder::DisplayList& l) {
        uint32_t glyph = l.glyph(16, 40, bitmap);
        l.colorRop(0, kCopy, kRed);
        l.text(0, glyph, 250, 100);
        l.colorRop(1, kCopy, kRed);
        l.text(1, glyph, 250, 100);
    });
    std::set<Point> expected;
    for (uint32_t r = 0; r < 40; ++r) expected.emplace(100 + r % 16, 250 + r);
    EXPECT_EQ(d.drawn(), expected);
    EXPECT_EQ(d.at(100, 250), 0x020000FFu);
    EXPECT_EQ(d.at(100 + 39 % 16, 289), 0x020000FFu);
}

TEST(GlyphText, GlyphsAreClippedAtTheBandsRightEdge)
{
    Drawing d([](pagebuilder::DisplayList& l) {
        uint32_t glyph = l.glyph(16, 1, {0xFF, 0xFF});
        // Only four of the sixteen columns fit, 508 to 511; the rest must not wrap onto the next
        // line.
        l.text(0, glyph, 5, kGraphWidth - 4);
        l.text(0, glyph, 6, kGraphWidth);  // starts past the band: nothing
    });
    EXPECT_EQ(d.drawn(), (std::set<Point>{{kGraphWidth - 4, 5}, {kGraphWidth - 3, 5}, {kGraphWidth - 2, 5}, {kGraphWidth - 1, 5}}));
}

// Brushes: 8 x 8 bitmaps, left half set.
std::vector<uint8_t> halfBrush() { return std::vector<uint8_t>(8, 0xF0); }

TEST(BrushPatterns, PatternCopyFromColumn30TakesEntries30To7)
{
    Drawing d([](pagebuilder::DisplayList& l) {
        uint32_t brush = l.brush(0x0000FF, 0x00FF00, 8, 8, 1, 1, halfBrush());
        // A top byte of 2 makes the low bits a brush number instead of a colour.
        l.colorRop(0, kCopy, 0x2000000 | brush);
        l.rectangle(0, 30, 0, 10, 1);
    });
    // Pattern columns 0..15 are the foreground (4 x 4 per bitmap pixel), 16..31 the background.
    EXPECT_EQ(d.at(30, 0), 0x0100FF00u);
    // Columns 30 and 31 take the last two background entries; from column 32 the 32-entry row
    // starts again at entry 0, in the foreground colour.
    EXPECT_EQ(d.at(31, 0), 0x0100FF00u);
    for (uint32_t x = 32; x < 40; ++x) EXPECT_EQ(d.at(x, 0), 0x010000FFu);
    EXPECT_EQ(d.drawn().size(), 10u);
    EXPECT_EQ(d.job.dc().dwPatternRows, 32u);
    EXPECT_EQ(d.job.dc().dwPatternRowPixels, 32u);
}

TEST(BrushPatterns, FillsRunOnAcrossTheBandBoundary)
{
    // A brush with one set row in eight: a horizontal line every 32 page lines, also across bands
    // whose height is no multiple of the pattern.
    pagebuilder::DisplayList list(300, 100);
    uint32_t brush = list.brush(0x000000, 0xFFFFFF, 8, 8, 1, 1, {0xFF, 0, 0, 0, 0, 0, 0, 0});
    for (uint32_t b = 0; b < 3; ++b) {
        list.colorRop(b, kCopy, 0x2000000 | brush);
        // Rectangle lines count from the top of their band, so y 0 with 100 lines covers each band
        // whole.
        list.rectangle(b, 0, 0, 8, 100);
    }
    pagebuilder::PageOptions options;
    options.pageWidth = 64;
    options.pageHeight = 300;
    options.bandHeight = 100;
    // The job's configured band height has to be given too, since the default of 256 would not
    // match this page.
    RasterJob job(JobSetup{.bandHeight = 100});
    ASSERT_TRUE(job.load(pagebuilder::buildPage(options, list), 1));
    ASSERT_EQ(render::Sorter_Raster(job.dc(), 0), 1);
    for (uint32_t y = 0; y < 300; ++y) EXPECT_EQ(job.image.pixel(0, y), y % 32 < 4 ? 0x01000000u : 0x01FFFFFFu) << y;
}

TEST(BrushPatterns, TransparentBackgroundLeavesTheDestination)
{
    Drawing d([](pagebuilder::DisplayList& l) {
        uint32_t brush = l.brush(0x0000FF, 0x00FF00, 8, 8, 1, 1, halfBrush());
        // The final argument, 1, selects the transparent background: columns 16 to 31 stay undrawn
        // instead of turning green.
        l.colorRop(0, kCopy, 0x2000000 | brush, 0, 1);
        l.rectangle(0, 0, 0, 32, 1);
    });
    EXPECT_EQ(d.at(0, 0), 0x010000FFu);
    EXPECT_EQ(d.at(16, 0), 0xFFFFFFFFu);
}

TEST(BrushPatterns, BrushesBeyondTheIndexAreFoundByTheOverflowWalk)
{
    Drawing d([](pagebuilder::DisplayList& l) {
        // Each brush is fully set and coloured with its own number, so the pixel drawn tells which
        // brush was found.
        for (uint32_t k = 1; k <= 1100; ++k) l.brush(k, k, 8, 8, 1, 1, std::vector<uint8_t>(8, 0xFF));
        l.colorRop(0, kCopy, 0x2000000 | 1025);
        l.rectangle(0, 0, 0, 1, 1);
        l.colorRop(0, kCopy, 0x2000000 | 1100);
        l.rectangle(0, 1, 0, 1, 1);
        // Asking for a low number after two high ones shows that the earlier lookups do not
        // disturb it.
        l.colorRop(0, kCopy, 0x2000000 | 7);
        l.rectangle(0, 2, 0, 1, 1);
    });
    EXPECT_EQ(d.at(0, 0), 0x01000000u | 1025);
    EXPECT_EQ(d.at(1, 0), 0x01000000u | 1100);
    EXPECT_EQ(d.at(2, 0), 0x01000000u | 7);
}

TEST(BrushPatterns, ABrushThatIsNotInTheBlockDrawsNothing)
{
    // Numbers start at 1 and two brushes exist, so 0 lies just below the valid range, 3 just above
    // it, and 1101 far beyond.
    for (uint32_t number : {0u, 3u, 1101u}) {
        Drawing d([&](pagebuilder::DisplayList& l) {
            l.brush(0x0000FF, 0x0000FF, 8, 8, 1, 1, halfBrush());
            l.brush(0x0000FF, 0x0000FF, 8, 8, 1, 1, halfBrush());
            l.colorRop(0, kCopy, 0x2000000 | number);
            l.rectangle(0, 0, 0, 64, 4);
            l.spanRun(0, 10, le16(0) + le16(10));
        });
        EXPECT_TRUE(d.drawn().empty()) << number;
        auto log = d.log();
        // Two shapes use the missing brush, yet the message must appear only once.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& s) { return s.find("COLOR_ROP: brush") == 0; }),
                  1);
    }
}

TEST(SpanOperations, EverySolidCodeCombinesColourAndDestinationBitwise)
{
    // S = 0x00F0CC, D = 0x00AAF0 drawn (tag 1): each code's result on one pixel.
    const uint32_t S = 0xF0CC, D = 0xAAF0;
    // Bit 2S + D of the code is the result for that pair of input bits. Code 6 sets bits 1 and 2,
    // where S and D differ, so it is S ^ D. The entry for code 15 is not used.
    const uint32_t expected[16] = {0,          ~(S | D),  D & ~S,    ~S,        S & ~D,   ~D,
                                   S ^ D,      ~(S & D),  S & D,     ~(S ^ D),  D,        D | ~S,
                                   S,          ~D | S,    S | D,     0};
    for (uint32_t code = 0; code < 16; ++code) {
        SorterDC dc;
        uint32_t pixel = 0x01000000 | D;
        render::SolidSpan s{&dc, &pixel, S, 1, 0, 0};
        render::SolidSpanOps[code](&s);
        // The mask removes the high bits that ~ sets. Code 15 fills the whole word, top byte
        // included, so its pixel looks like one never drawn.
        uint32_t want = code == 15 ? 0xFFFFFFFF : code == 10 ? (0x01000000 | D) : ((expected[code] & 0xFFFFFF) | 0x01000000);
        EXPECT_EQ(pixel, want) << "code " << code;
    }
}

TEST(SpanOperations, SolidBlackTakesItsTagFromTheFirstPixel)
{
    SorterDC dc;
    dc.bRop = 1;
    // The first pixel is cleared and the others carry tags 1 and 2. With bRop set the cleared one
    // leads to tag 0, and the whole span follows it. Code 0 ignores the colour passed in.
    uint32_t pixels[3] = {0xFFFFFFFF, 0x01123456, 0x02123456};
    render::SolidSpan s{&dc, pixels, 0x123456, 3, 0, 0};
    render::SolidSpanOps[0](&s);
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[1], 0u);
    EXPECT_EQ(pixels[2], 0u);
}

TEST(SpanOperations, PatternCodesCombineTagsToo)
{
    SorterDC dc;
    dc.dwPatternRowPixels = 1;
    // The pattern entry is stored with top byte 0 while the pixel has tag 1, yet after the XOR the
    // whole word must be 0, tag included.
    uint32_t pattern = 0x00123456;
    uint32_t pixel = 0x01123456;
    render::PatternSpan s{&dc, &pixel, &pattern, 1, 0, 0, 0};
    render::PatternSpanOps[6](&s);  // XOR of two drawn pixels of one colour
    EXPECT_EQ(pixel, 0u);
    pixel = 0x01000000;
    render::PatternSpanOps[5](&s);  // NOT of a drawn pixel: tag 0xFE, still drawn
    EXPECT_EQ(pixel, 0xFEFFFFFFu);
}

}  // namespace
