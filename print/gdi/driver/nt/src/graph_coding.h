// The Graph Data codings: the pixel list of MCMD_OP_PIXEL and the coded span column of
// MCMD_OP_SCANLINE0 (pmdump's reader turns them back into coordinates).
#pragma once

#include <cstddef>
#include <cstdint>

namespace driver {

// An entry of the pending-pixel point buffer: the pixel's x and page line.
struct PixelPoint {
    int16_t x;
    uint16_t y;
};
static_assert(sizeof(PixelPoint) == 4);

// One span {left; right, exclusive} as the span batch holds it and as a span array is sent.
struct SpanEdges {
    int16_t left;
    int16_t right;
};
static_assert(sizeof(SpanEdges) == 4);

// Codes `count` pixels of one band in place: the coded list overwrites the buffer from its start
// (first x as i16, then step and jump codes; no code is longer than the point it replaces, so the
// points not yet read are never overwritten). Returns the coded length, or 0 when the list is empty
// or two successive pixels lie more than 255 lines apart (not one band).
size_t codePixelList(PixelPoint* points, size_t count);

// Codes the column of `lines` spans spaced `stride` entries apart (the j-th span of every line of a
// batch: spans + j, stride = spans per line) into `out`. Returns the coded length, or 0 when the coding
// is not shorter than `capacity` bytes (the caller then sends the raw spans; with capacity 4 x lines
// that is the rule that picks MCMD_OP_SCANLINE1). `out` needs room for `capacity` bytes.
size_t codeSpanColumn(const SpanEdges* spans, size_t lines, size_t stride, uint8_t* out, size_t capacity);

}  // namespace driver
