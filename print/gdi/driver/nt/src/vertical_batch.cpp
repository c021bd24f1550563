// Vertical span batches of pages drawn turned: each span column becomes an outline that the polygon
// filler turns back into horizontal rows.
#include <new>
#include <vector>

#include "display_list.h"
#include "polygon_fill.h"

namespace driver {

void FlushVerticalLine(PDEV* pdev)
{
    PendingSpans& batch = pdev->Drawing.Spans;
    const DWORD S = batch.dwSpansPerLine, L = batch.dwLines;
    batch.dwLines = 0;
    if (S == 0 || L == 0)
        return;
    // The batch's lines are device columns running right to left from the page origin; each span
    // column becomes the outline of the area it covers, filled as horizontal rows.
    std::vector<PolygonVertexPoint> outline;
    try {
        outline.reserve(2 * S * (L + 1));
    } catch (const std::bad_alloc&) {
        return;   // the batch is dropped
    }
    const SpanEdges* spans = pdev->Drawing.Buffer.Spans;
    const LONG X = pdev->lPageOrgX - batch.wFirstY, Y = pdev->lPageOrgY;
    auto point = [&](LONG x, LONG y) { outline.push_back({static_cast<SHORT>(x), static_cast<SHORT>(y)}); };
    const LONG lines = static_cast<LONG>(L);
    for (DWORD j = 0; j < S; ++j) {
        auto at = [&](LONG i) -> const SpanEdges& { return spans[static_cast<DWORD>(i) * S + j]; };
        for (LONG i = 0; i < lines; ++i)
            point(X - i, Y + at(i).left);
        point(X - lines, Y + at(lines - 1).left);
        point(X - lines, Y + at(lines - 1).right);
        for (LONG i = 0; i < lines; ++i)
            point(X - lines + 1 + i, Y + at(lines - 1 - i).right);
    }
    const PolygonFillRequest request{pdev, static_cast<DWORD>(outline.size()), outline.data(), nullptr,
                                     EdgeRounding | 4u, GX_PutSpanRow};
    IPolygonFill(request);
}

}  // namespace driver
