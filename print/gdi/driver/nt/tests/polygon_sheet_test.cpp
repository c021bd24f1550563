// The polygon filler on an open sheet: the pending span batch it flushes, and the vertical batches of
// turned pages, each span column filled back as the outline it covers.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "display_list.h"
#include "draw_fixture.h"
#include "polygon_fill.h"
#include "span_row.h"

namespace {

using drawtest::Sheet;

int g_flushRows = 0;
int countRows(driver::SpanRequest*)
{
    ++g_flushRows;
    return 1;
}

class PolygonFlush : public Sheet {};

// Two vertices return at once; a polygon flat on one row scans nothing but still flushes the batch.
TEST_F(PolygonFlush, FlatPolygonFlushesThePendingBatchAndTwoVerticesDoNot)
{
    driver::SpanRow row[2] = {{0, 40}, {5, 9}};
    driver::SpanRequest rq{pdev.get(), 0, 2, row, nullptr};
    driver::GX_PutSpanRow(&rq);
    ASSERT_EQ(pdev->Drawing.Spans.dwLines, 1u);
    g_flushRows = 0;
    const driver::PolygonVertexPoint line[] = {{0, 3}, {10, 3}, {20, 3}};
    driver::IPolygonFill({pdev.get(), 2, line, nullptr, 0, countRows});
    EXPECT_EQ(pdev->Drawing.Spans.dwLines, 1u);
    driver::IPolygonFill({pdev.get(), 3, line, nullptr, 0, countRows});
    EXPECT_EQ(pdev->Drawing.Spans.dwLines, 0u);
    EXPECT_EQ(g_flushRows, 0);
    EXPECT_EQ(sheet::coverage(view(), bandHeight()).size(), 4u);
}

class VerticalBatch : public Sheet {
protected:
    // Batches one column line per entry of `lines` (each one span, [top, bottom) down the device
    // column), flushes it, and reads back what the sheet covers.
    sheet::Pixels draw(const std::vector<std::pair<int, int>>& lines)
    {
        open(1, kOrgX, kOrgY);
        for (size_t i = 0; i < lines.size(); ++i) {
            driver::SpanRow row[2] = {{0, static_cast<SHORT>(i)},
                                      {static_cast<SHORT>(lines[i].first), static_cast<SHORT>(lines[i].second)}};
            driver::SpanRequest rq{pdev.get(), 1, 2, row, nullptr};
            driver::GX_PutSpanRow(&rq);
        }
        EXPECT_EQ(pdev->Drawing.Spans.bVertical, 1);
        driver::FlushScanline(pdev.get());
        EXPECT_EQ(pdev->Drawing.Spans.dwLines, 0u);
        return sheet::coverage(view(), bandHeight());
    }
    static constexpr int kOrgX = 900, kOrgY = 300;
};

TEST_F(VerticalBatch, EqualLinesFillTheRectangleLeftOfTheOrigin)
{
    // Line i is the device column the origin steps left from; its span runs down from the origin's row.
    const auto got = draw(std::vector<std::pair<int, int>>(6, {10, 40}));
    sheet::Pixels want;
    for (int x = kOrgX - 6; x < kOrgX; ++x)
        for (int y = kOrgY + 10; y < kOrgY + 40; ++y)
            want.insert({x, y});
    EXPECT_EQ(got, want);
}

TEST_F(VerticalBatch, StaircaseFillsAsItsOutline)
{
    // Spans that grow by 4 rows a line. The outline joins the ends of successive lines by diagonals,
    // so each line's column also takes the row its diagonal starts on; the last line ends square.
    std::vector<std::pair<int, int>> lines;
    for (int i = 0; i < 8; ++i)
        lines.emplace_back(20, 24 + 4 * i);
    const auto got = draw(lines);
    sheet::Pixels want;
    for (int i = 0; i < 8; ++i) {
        const int bottom = i < 7 ? lines[i].second + 1 : lines[i].second;
        for (int y = kOrgY + lines[i].first; y < kOrgY + bottom; ++y)
            want.insert({kOrgX - 1 - i, y});
    }
    EXPECT_EQ(got, want);
}

}  // namespace
