// The display list's drawing state of the open sheet, kept in the device instance: the pending pixel
// list and span batch (they share one point buffer), the drawn extent and the logical page's origin.
#pragma once

#include <cstdint>

#include "base/types.h"

namespace driver {

// Room of the point buffer: pixels as {i16 x; u16 y}, spans as {i16 left; i16 right (exclusive)}.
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

struct DrawnRect {
    LONG left, top, right, bottom;
};

struct DisplayListDrawing {
    PendingPixels Pixels;
    PendingSpans Spans;
    // The current paint of the drawing code (set with the current brush): the COLOR_ROP operand and
    // the mix record {mix 1..16, 0, background, 0}. A new span batch takes them, since the span
    // collector itself never looks at colours.
    DWORD dwCurColor;
    BYTE CurMix[4];
    DrawnRect rclDrawn;             // least x, least y, greatest right, greatest bottom of the page
    uint32_t PointBuffer[kPointBufferEntries];
};

}  // namespace driver
