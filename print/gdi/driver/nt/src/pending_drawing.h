// The display list's pending drawing in the device instance: the pixel list and the span batch, which
// share one point buffer (only one of them is pending at a time).
#pragma once

#include <cstdint>

#include "base/types.h"
#include "graph_coding.h"

namespace driver {

inline constexpr int kPointBufferEntries = 4096;

struct PendingPixels {
    DWORD dwColor;      // 24-bit colour of every pixel in the list
    DWORD dwCount;      // 0: nothing pending
    BYTE byMix;         // 1..16
    BYTE byBk;
};

struct PendingSpans {
    DWORD dwColor;
    DWORD dwSpansPerLine;
    DWORD dwLines;      // 0: nothing pending
    WORD wFirstY;
    BYTE byMix;
    BYTE byBk;
    BYTE bVertical;     // the lines are device columns of a page drawn turned
    BYTE byBand;
};

struct DisplayListDrawing {
    PendingPixels Pixels;
    PendingSpans Spans;
    // The current paint of the drawing code, set with its current brush: the COLOR_ROP operand and the
    // mix record {mix 1..16, 0, background, 0}. A new span batch takes them, since the span collector
    // itself never looks at colours.
    DWORD dwCurColor;
    BYTE CurMix[4];
    union {
        PixelPoint Points[kPointBufferEntries];     // the pixel list
        SpanEdges Spans[kPointBufferEntries];       // the batch, line after line
    } Buffer;
};

}  // namespace driver
