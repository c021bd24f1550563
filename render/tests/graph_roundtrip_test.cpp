// Pixel lists and span columns coded by the graphics driver's own coders, drawn by the renderer:
// both sides read the Graph Data encodings alike.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "graph_coding.h"
#include "raster_fixture.h"

namespace {

using rastertest::JobSetup;
using rastertest::RasterJob;
using Point = std::pair<int, int>;

// The band is as high as the page, so rendering band 0 draws everything. Each test codes points or
// spans with the driver's coder, puts the bytes in a display list, renders it and compares the set
// of drawn pixels with the input.
constexpr uint16_t kWidth = 1024, kHeight = 256;

// Scans the whole page, so a stray pixel fails the comparison just as a missing one does. Drawn
// means not white, so the list must draw in another colour.
std::set<Point> drawnPixels(const RasterJob& job)
{
    std::set<Point> points;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            if (job.image.pixel(x, y) != 0xFFFFFFFF) points.emplace(x, y);
    return points;
}

// The colour and raster operation go in before build adds its records, so the callers supply only
// the coded shape.
std::set<Point> draw(const std::function<void(pagebuilder::DisplayList&)>& build)
{
    pagebuilder::DisplayList list(kHeight, kHeight);
    list.colorRop(0, 0xF0, 0);
    build(list);
    pagebuilder::PageOptions options;
    options.pageWidth = kWidth;
    options.pageHeight = kHeight;
    options.bandHeight = kHeight;
    RasterJob job(JobSetup{.bandHeight = kHeight});
    EXPECT_TRUE(job.load(pagebuilder::buildPage(options, list), 1));
    EXPECT_EQ(render::Sorter_Raster(job.dc(), 0), 1);
    return drawnPixels(job);
}

// Paths the driver meets: lines in every direction, long runs, repeated points and jumps.
std::vector<std::vector<Point>> pixelPaths()
{
    std::vector<std::vector<Point>> paths;
    std::vector<Point> circle;
    // 720 half-degree steps at radius 100 move about 0.87 pixel each, so after rounding neighbours
    // differ by at most one in x and y, and some repeat.
    for (int a = 0; a < 720; ++a)
        circle.emplace_back(500 + static_cast<int>(std::lround(100 * std::cos(a * M_PI / 360))),
                            128 + static_cast<int>(std::lround(100 * std::sin(a * M_PI / 360))));
    paths.push_back(circle);
    std::vector<Point> runs;
    for (int x = 0; x < 700; ++x) runs.emplace_back(10 + x, 20);        // a u16 run
    for (int x = 0; x < 100; ++x) runs.emplace_back(709 - x, 21);       // a byte run back
    runs.emplace_back(609, 21);                                          // repeated point
    runs.emplace_back(640, 40);                                          // nibble jump is too short: byte jump
    runs.emplace_back(643, 43);
    runs.emplace_back(1000, 250);                                        // u16 jump
    paths.push_back(runs);
    return paths;
}

TEST(GraphRoundTrip, DriverPixelListsDrawTheirPixels)
{
    for (const auto& path : pixelPaths()) {
        std::vector<driver::PixelPoint> points;
        for (const auto& [x, y] : path) points.push_back({static_cast<int16_t>(x), static_cast<uint16_t>(y)});
        // The coder works in place: it overwrites the points with their coded bytes and returns
        // the byte length. The expected pixels must therefore come from path, not from points.
        size_t length = driver::codePixelList(points.data(), points.size());
        ASSERT_GT(length, 0u);
        const auto* bytes = reinterpret_cast<const uint8_t*>(points.data());
        std::vector<uint8_t> coded(bytes, bytes + length);
        auto drawn = draw([&](pagebuilder::DisplayList& l) { l.pixels(0, static_cast<uint8_t>(path[0].second), coded); });
        // Comparing sets ignores drawing order and repeated points.
        EXPECT_EQ(drawn, std::set<Point>(path.begin(), path.end()));
    }
}

TEST(GraphRoundTrip, DriverSpanColumnsDrawTheirSpans)
{
    // A disc (small changes and repeats), a slanted band (byte changes) and a jump (word changes).
    std::vector<driver::SpanEdges> spans;
    for (int y = 0; y < 120; ++y) {
        int half = static_cast<int>(std::lround(std::sqrt(60.0 * 60 - (y - 60) * (y - 60))));
        spans.push_back({static_cast<int16_t>(200 - half), static_cast<int16_t>(200 + half + 1)});
    }
    // The left edge moves 3 pixels a line and the right edge 5, ending at 217 and 595 before the
    // jump to 900 and 1000.
    for (int y = 0; y < 40; ++y) spans.push_back({static_cast<int16_t>(100 + 3 * y), static_cast<int16_t>(400 + 50 * y / 10)});
    spans.push_back({900, 1000});
    for (int y = 0; y < 20; ++y) spans.push_back({5, 10});
    // Four bytes a span is the size of its two 16-bit edges uncoded.
    std::vector<uint8_t> out(spans.size() * 4);
    size_t length = driver::codeSpanColumn(spans.data(), spans.size(), 1, out.data(), out.size());
    ASSERT_GT(length, 0u);
    out.resize(length);
    auto drawn = draw([&](pagebuilder::DisplayList& l) { l.spanRun(0, 10, out); });
    std::set<Point> expected;
    for (size_t line = 0; line < spans.size(); ++line)
        for (int x = spans[line].left; x < spans[line].right; ++x) expected.emplace(x, 10 + static_cast<int>(line));
    EXPECT_EQ(drawn, expected);
}

}  // namespace
