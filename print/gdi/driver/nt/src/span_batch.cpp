// Rows of spans: clipped, batched while successive rows of one band carry the same number of spans,
// and recorded as coded span columns or span arrays.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "base/endian.h"
#include "display_list.h"
#include "dl_context.h"

namespace driver {
namespace {

inline constexpr DWORD kClipWorkSpans = 256;
inline constexpr DWORD kGroupSpans = 256;

// 32-pixel words a span covers (the renderer's unit of work).
DWORD wordsOf(const SpanEdges& s)
{
    return s.right > s.left ? static_cast<DWORD>(((s.right - 1) >> 5) - (s.left >> 5) + 1) : 0;
}

// Raw spans as the Graph Data block carries them: {i16 left; i16 right}, little-endian.
void putSpan(uint8_t* out, const SpanEdges& s)
{
    ps::put_le16(out, static_cast<uint16_t>(s.left));
    ps::put_le16(out + 2, static_cast<uint16_t>(s.right));
}

// Adds spans (already clipped) of one row to the batch.
void addRow(PDEV* pdev, LONG y, bool vertical, const SpanEdges* spans, DWORD count)
{
    DisplayListDrawing& d = pdev->Drawing;
    PendingSpans& batch = d.Spans;
    const LONG bandHeight = bandHeightOf(*pdev);
    const int band = vertical ? batch.byBand : static_cast<int>(y / bandHeight);
    const bool joins = batch.dwLines > 0 && batch.dwSpansPerLine == count && (batch.bVertical != 0) == vertical &&
                       batch.byBand == band && batch.wFirstY + static_cast<LONG>(batch.dwLines) == y &&
                       count * (batch.dwLines + 1) <= static_cast<DWORD>(kPointBufferEntries);
    if (!joins) {
        FlushScanline(pdev);
        // The point buffer is the batch's from here on (writers flush their pixels before spans).
        GX_FlushPixels(pdev);
        batch.dwColor = d.dwCurColor;
        batch.byMix = d.CurMix[0];
        batch.byBk = d.CurMix[2];
        batch.dwSpansPerLine = count;
        batch.dwLines = 0;
        batch.wFirstY = static_cast<WORD>(y);
        batch.bVertical = vertical;
        batch.byBand = static_cast<BYTE>(vertical ? 0 : band);
    }
    std::copy(spans, spans + count, d.Buffer.Spans + batch.dwSpansPerLine * batch.dwLines);
    ++batch.dwLines;
}

}  // namespace

int GX_PutSpanRow(SpanRequest* request)
{
    if (!request || !request->pdev || !request->row || request->entries < 2)
        return 1;
    PDEV* pdev = request->pdev;
    const SpanRow* row = request->row;
    const LONG y = row[0].xEnd;
    const bool vertical = request->mode != 0;
    if (!vertical && (y < 0 || y > 0xFFFF))
        return 1;
    DWORD count = request->entries - 1;
    std::array<SpanEdges, kClipWorkSpans> work;
    std::unique_ptr<SpanEdges[]> large;
    SpanEdges* spans = work.data();
    if (count > kClipWorkSpans) {
        large.reset(new (std::nothrow) SpanEdges[count]);
        if (!large)
            return 1;   // a row that cannot be clipped is left out
        spans = large.get();
    }
    DWORD kept = 0;
    const RECTL* clip = request->clip;
    if (clip && (y < clip->top || y >= clip->bottom))
        return 1;
    for (DWORD i = 1; i <= count; ++i) {
        LONG left = row[i].xStart, right = row[i].xEnd;
        if (clip) {
            left = std::max<LONG>(left, clip->left);
            right = std::min<LONG>(right, clip->right);
            if (left >= right)
                continue;
        }
        spans[kept++] = SpanEdges{static_cast<int16_t>(left), static_cast<int16_t>(right)};
    }
    if (kept == 0)
        return 1;
    // A row wider than the point buffer goes out as several batches.
    for (DWORD at = 0; at < kept; at += kPointBufferEntries)
        addRow(pdev, y, vertical, spans + at, std::min<DWORD>(kept - at, kPointBufferEntries));
    return 1;
}

void FlushScanline(PDEV* pdev)
{
    PendingSpans& batch = pdev->Drawing.Spans;
    if (pdev->wOrientation == 0 || batch.dwLines == 0)
        return;
    if (batch.bVertical) {
        FlushVerticalLine(pdev);
        if (batch.dwLines == 0)
            return;
    }
    const DWORD S = batch.dwSpansPerLine, L = batch.dwLines;
    batch.dwLines = 0;
    const int band = batch.byBand;
    const LONG bandHeight = bandHeightOf(*pdev);
    const auto line = static_cast<uint8_t>(batch.wFirstY % bandHeight);
    const SpanEdges* spans = pdev->Drawing.Buffer.Spans;
    DLCMF_CONTEXT* ctx = displayList(pdev);

    BYTE flags = 0;
    const BYTE rop = fillRop(pdev, batch.dwColor, batch.byMix, batch.byBk == MCMD_BK_TRANSPARENT, &flags);
    DLCMF_PutColorRop(pdev, band, mcmdColorRop(rop, flags, batch.byBk, batch.dwColor), 0);
    DLCMF_MarkBandRop2(pdev, band, markOfMix(pdev, batch.byMix));

    // The batch widens the drawn area by its outer edges, clamped to the surface.
    LONG left = spans[0].left, right = spans[0].right;
    for (DWORD i = 1; i < L * S; ++i) {
        left = std::min<LONG>(left, spans[i].left);
        right = std::max<LONG>(right, spans[i].right);
    }
    widenDrawn(pdev, std::clamp<LONG>(left, 0, pdev->lSurfWidth), std::clamp<LONG>(batch.wFirstY, 0, pdev->lSurfHeight),
               std::clamp<LONG>(right, 0, pdev->lSurfWidth),
               std::clamp<LONG>(batch.wFirstY + static_cast<LONG>(L), 0, pdev->lSurfHeight));

    std::vector<uint8_t> out;
    if (L > S) {
        // Tall and narrow: each span column codes as changes from line to line.
        out.resize(4 * L);
        for (DWORD j = 0; j < S; ++j) {
            DWORD words = 0;
            for (DWORD l = 0; l < L; ++l)
                words += wordsOf(spans[l * S + j]);
            const int n = static_cast<int>(4 * L + words);
            const size_t coded = codeSpanColumn(spans + j, L, S, out.data(), out.size());
            if (coded > 0) {
                const DWORD offset = DLCMF_PutGraphData(pdev, band, out.data(), static_cast<DWORD>(coded));
                if (offset)
                    DLCMF_PutCmd(band, mcmdScanline0(line, static_cast<uint16_t>(coded), offset), n, ctx);
            } else {
                for (DWORD l = 0; l < L; ++l)
                    putSpan(&out[4 * l], spans[l * S + j]);
                const DWORD offset = DLCMF_PutGraphData(pdev, band, out.data(), 4 * L);
                if (offset)
                    DLCMF_PutCmd(band, mcmdScanline1(line, 1, static_cast<int>(L), offset), n, ctx);
            }
        }
        return;
    }
    // Wide rows: span arrays of at most 256 spans per line.
    for (DWORD first = 0; first < S; first += kGroupSpans) {
        const DWORD size = std::min(kGroupSpans, S - first);
        out.resize(4 * L * size);
        DWORD words = 0;
        for (DWORD l = 0; l < L; ++l)
            for (DWORD j = 0; j < size; ++j) {
                const SpanEdges& s = spans[l * S + first + j];
                putSpan(&out[4 * (l * size + j)], s);
                words += wordsOf(s) + (S <= kGroupSpans ? 1 : 0);
            }
        const DWORD offset = DLCMF_PutGraphData(pdev, band, out.data(), static_cast<DWORD>(out.size()));
        if (offset)
            DLCMF_PutCmd(band, mcmdScanline1(line, static_cast<int>(size), static_cast<int>(L), offset),
                         static_cast<int>(4 * L * size + words), ctx);
    }
}

void GX_ResetPending(PDEV* pdev)
{
    pdev->Drawing.Pixels.dwCount = 0;
    pdev->Drawing.Spans.dwLines = 0;
}

}  // namespace driver
