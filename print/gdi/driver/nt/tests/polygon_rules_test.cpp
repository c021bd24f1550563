// The polygon filler's even-odd and winding rules, pixel for pixel against cairo's aliased fill.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cairo_coverage.h"
#include "pdev.h"
#include "polygon_fill.h"

namespace {

using driver::PolygonVertexPoint;
using Figure = std::vector<PolygonVertexPoint>;

constexpr int kSize = 256;

// The filler's coverage as one byte per pixel.
std::vector<unsigned char> g_filled;

int paint(driver::SpanRequest* rq)
{
    const int y = rq->row[0].xEnd;
    for (DWORD i = 1; i < rq->entries; ++i)
        for (int x = rq->row[i].xStart; x < rq->row[i].xEnd; ++x)
            if (x >= 0 && x < kSize && y >= 0 && y < kSize)
                g_filled[static_cast<size_t>(y) * kSize + x] = 1;
    return 1;
}

std::vector<unsigned char> fillWithDriver(const Figure& figure, DWORD flags)
{
    g_filled.assign(kSize * kSize, 0);
    auto pdev = std::make_unique<driver::PDEV>();
    const driver::PolygonFillRequest rq{pdev.get(), static_cast<DWORD>(figure.size()), figure.data(), nullptr, flags, paint};
    EXPECT_EQ(driver::IPolygonFill(rq), 1);
    return g_filled;
}

// The filler reads an edge at the top of each row, half-open at the vertices, and takes the columns
// whose centres lie between the edges. Cairo samples pixel centres, so the figure is moved down by
// half a row less one step of cairo's 24.8 grid: its samples land just below the filler's rows, with
// the same edges active.
constexpr double kCairoShift = 0.5 - 1.0 / 256;

// The smallest distance, over every row and every edge crossing it, between the edge and a column
// centre. Where an edge runs through a centre the two fills may settle the tie differently, so the
// figures are chosen to keep clear of that.
double clearance(const Figure& figure)
{
    double least = 1.0;
    for (size_t i = 0; i < figure.size(); ++i) {
        const PolygonVertexPoint a = figure[i], b = figure[(i + 1) % figure.size()];
        const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
        for (int y = top; y < bottom; ++y) {
            const double x = a.x + static_cast<double>(b.x - a.x) * (y - a.y) / (b.y - a.y);
            least = std::min(least, std::abs(x - 0.5 - std::floor(x)));
        }
    }
    return least;
}

struct RuleCase {
    const char* name;
    Figure figure;
    DWORD flags;
    const char* centre;   // what the figure's middle pixel must be: "filled" or "hole"
};

// A pentagram (its centre crossed twice), and a frame whose inner outline is reached by a horizontal
// cut: wound the same way as the outer one, the inner area counts twice; wound against it, none. The
// inner outline keeps its gaps wide: cairo's aliased converter closes a gap of one pixel between
// spans, which the filler (rightly) leaves open.
const Figure kStar{{123, 8}, {194, 221}, {18, 89}, {234, 83}, {54, 215}};
const Figure kFrameSameWay{{20, 128}, {20, 20}, {236, 20}, {236, 236}, {20, 236}, {20, 128},
                           {70, 128}, {70, 60}, {175, 60}, {186, 115}, {165, 178}, {70, 178}, {70, 128}};
const Figure kFrameAgainst{{20, 128}, {20, 20}, {236, 20}, {236, 236}, {20, 236}, {20, 128},
                           {70, 128}, {70, 178}, {165, 178}, {186, 115}, {175, 60}, {70, 60}, {70, 128}};

const RuleCase kCases[] = {
    {"StarEvenOdd", kStar, 0, "hole"},
    {"StarWinding", kStar, driver::WindingRule, "filled"},
    {"FrameSameWayEvenOdd", kFrameSameWay, 0, "hole"},
    {"FrameSameWayWinding", kFrameSameWay, driver::WindingRule, "filled"},
    {"FrameAgainstEvenOdd", kFrameAgainst, 0, "hole"},
    {"FrameAgainstWinding", kFrameAgainst, driver::WindingRule, "hole"},
};

class FillRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FillRules, EveryPixelMatchesCairo)
{
    const RuleCase& c = GetParam();
    ASSERT_GT(clearance(c.figure), 0.02) << "an edge runs through a column centre";
    const bool winding = c.flags & driver::WindingRule;
    const auto got = fillWithDriver(c.figure, c.flags);
    const auto want = drawtest::cairoCoverage(std::vector<Figure>{c.figure}, kSize, kSize, winding, false, kCairoShift);
    int differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const size_t at = static_cast<size_t>(y) * kSize + x;
            if (got[at] != want[at] && ++differing <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): filler " << int(got[at]) << ", cairo " << int(want[at]);
        }
    EXPECT_EQ(differing, 0);
    const size_t middle = static_cast<size_t>(kSize / 2) * kSize + 140;
    EXPECT_EQ(got[middle] ? std::string("filled") : std::string("hole"), c.centre);
}

INSTANTIATE_TEST_SUITE_P(Figures, FillRules, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
