// The polygon filler: rows, spans, fill rules and the growth of its edge pool.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "pdev.h"
#include "polygon_fill.h"

namespace {

using driver::PolygonVertexPoint;
using Spans = std::vector<std::pair<int, int>>;

// Runs the polygon filler on small figures and compares the spans it emits, row by row, with
// values worked out by hand. The filler reports through a plain function pointer, so the callback
// leaves its results in these globals; the fill helper clears them, runs the filler on a fresh
// device instance and returns a copy of the map. One test skips the filler and checks its vertex
// sort directly.
std::map<int, Spans> g_rows;
int g_calls = 0;

int collect(driver::SpanRequest* p)
{
    const driver::SpanRequest& rq = *p;
    ++g_calls;
    // Entry 0 of a request is a header whose xEnd carries the row number. entries counts it too,
    // so spans start at index 1.
    Spans& s = g_rows[rq.row[0].xEnd];
    for (DWORD i = 1; i < rq.entries; ++i)
        s.emplace_back(rq.row[i].xStart, rq.row[i].xEnd);
    return 1;
}

std::map<int, Spans> fill(const std::vector<PolygonVertexPoint>& pts, DWORD flags, SHORT* result = nullptr)
{
    g_rows.clear();
    g_calls = 0;
    auto pdev = std::make_unique<driver::PDEV>();
    const driver::PolygonFillRequest rq{pdev.get(), static_cast<DWORD>(pts.size()), pts.data(), nullptr, flags, collect};
    const SHORT r = driver::IPolygonFill(rq);
    if (result)
        *result = r;
    return g_rows;
}

TEST(PolygonFill, TwoVerticesOrOneRowDrawNothing)
{
    SHORT r = 0;
    EXPECT_TRUE(fill({{0, 0}, {10, 5}}, 0, &r).empty());
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g_calls, 0);
    EXPECT_TRUE(fill({{0, 3}, {10, 3}, {20, 3}}, 0, &r).empty());
    EXPECT_EQ(g_calls, 0);
}

TEST(PolygonFill, SquareFillsRowsAboveItsBottomEdge)
{
    for (DWORD flags : {0u, 2u}) {
        auto rows = fill({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, flags);
        ASSERT_EQ(rows.size(), 10u) << "flags " << flags;
        // Bottom and right edges are exclusive: corners at 0 and 10 give rows 0 to 9, each
        // spanning columns 0 to 9.
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ(rows[y], (Spans{{0, 10}})) << "row " << y;
    }
}

TEST(PolygonFill, StarCentreIsInsideOnlyUnderTheWindingRule)
{
    const std::vector<PolygonVertexPoint> star{{100, 0}, {160, 190}, {0, 70}, {200, 70}, {40, 190}};
    // Row 110 crosses the star's edges near x = 53, 65, 135 and 147. The first two run up and the
    // last two down, so the winding count is nonzero from 53 to 147, while even-odd leaves 65 to
    // 135 open.
    const int centreRow = 110;
    const auto winding = fill(star, driver::WindingRule);
    ASSERT_EQ(winding.at(centreRow).size(), 1u);
    EXPECT_LT(winding.at(centreRow)[0].first, 90);
    EXPECT_GT(winding.at(centreRow)[0].second, 110);
    const auto evenOdd = fill(star, 0);
    ASSERT_EQ(evenOdd.at(centreRow).size(), 2u);
    EXPECT_LT(evenOdd.at(centreRow)[0].second, 100);     // the hole holds the centre
    EXPECT_GT(evenOdd.at(centreRow)[1].first, 100);
}

TEST(PolygonFill, ManyActiveEdgesGiveTheSameSpansAsFewOnes)
{
    // A comb of 12 teeth keeps 24 edges active at once, past the 16 the device instance holds.
    std::vector<PolygonVertexPoint> comb{{0, 60}};
    for (SHORT k = 0; k < 12; ++k) {
        comb.push_back({static_cast<SHORT>(20 * k), 0});
        comb.push_back({static_cast<SHORT>(20 * k + 10), 0});
        comb.push_back({static_cast<SHORT>(20 * k + 10), 50});
        comb.push_back({static_cast<SHORT>(20 * k + 20), 50});
    }
    // The last tooth has no gap to its right, so its point at (240, 50) is dropped. The outline
    // goes down from (230, 50), now listed twice, to (230, 60); the zero-length edge must add
    // nothing.
    comb.back() = {230, 60};
    comb.pop_back();
    comb.push_back({230, 50});
    comb.push_back({230, 60});
    SHORT r = 0;
    const auto rows = fill(comb, 0, &r);
    EXPECT_EQ(r, 1);
    ASSERT_EQ(rows.size(), 60u);
    Spans teeth;
    for (int k = 0; k < 12; ++k)
        teeth.emplace_back(20 * k, 20 * k + 10);
    for (int y = 0; y < 50; ++y)
        EXPECT_EQ(rows.at(y), teeth) << "row " << y;
    // From row 50 two edges remain, at x = 0 and x = 230, so the teeth merge into one span.
    for (int y = 50; y < 60; ++y)
        EXPECT_EQ(rows.at(y), (Spans{{0, 230}})) << "row " << y;
}

TEST(PolygonFill, EdgeRoundingPullsFallingEdgesInByAColumn)
{
    // Edges of slope 1/2 either way: plain columns floor the half-pixel-centred x, rounded columns start
    // on the vertex column and ceil edges that move right.
    const auto plain = fill({{0, 0}, {10, 0}, {5, 10}}, 0);
    const auto rounded = fill({{0, 0}, {10, 0}, {5, 10}}, driver::EdgeRounding);
    // On row 1 the edges are at 0.5 and 9.5. Adding a half and flooring gives 1 and 10; with
    // rounding, the left edge is ceiled to 1 and the right one floored to 9.
    EXPECT_EQ(plain.at(1), (Spans{{1, 10}}));
    EXPECT_EQ(rounded.at(1), (Spans{{1, 9}}));
}

TEST(PolygonFill, EqualRowsSortWithTheHigherIndexFirst)
{
    driver::PolygonVertex t[5] = {{0, -32768, 0}, {0, 5, 0}, {0, 3, 0}, {0, 5, 0}, {0, 1, 0}};
    DWORD i = driver::SortPolygonVertices(t, 1, 4);
    std::vector<DWORD> order;
    // The sorted list is linked by index and 0 ends it, so slot 0 cannot be a vertex of the
    // figure.
    for (; i; i = t[i].next)
        order.push_back(i);
    EXPECT_EQ(order, (std::vector<DWORD>{4, 2, 3, 1}));
}

}  // namespace
