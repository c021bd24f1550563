// Turning band planes by 180 degrees (back sides, booklet Rotate180), aligning the turned lines,
// and the quarter turn that copies a band into a page store.
#pragma once

#include <cstddef>
#include <cstdint>

struct SorterDC;

namespace render {

// Reverses a plane end to end, reversing the pixels inside each byte for the pixel depth
// (1, 2 or 4 bits); with an odd byte count the middle byte is only pixel-reversed.
void RotatePlane180(uint8_t* plane, size_t bytes, int bitsPerPixel);

// Moves each line's last `contentBytes` bytes to its start and clears the rest of the line.
void AlignLines(uint8_t* plane, size_t lineBytes, size_t lines, size_t contentBytes);

// RotatePlane180 followed by AlignLines, in one pass over the plane.
void TurnPlane180(uint8_t* plane, size_t lineBytes, size_t lines, size_t contentBytes, int bitsPerPixel);

// The current band's planes (C, M, Y unless black-only, and K), turned in place.
void RotateBand180(SorterDC& dc);
// The current store band, turned in place at the store's depth.
void RotateStoredBand180(SorterDC& dc);
// Aligns the turned lines of the current band (store = false) or store band (store = true).
void AlignRotatedLines(SorterDC& dc, bool store);

// The band end's turn: RotateBand180 (store = false) or RotateStoredBand180 (store = true), then
// AlignRotatedLines, done in one pass over each plane; this is what the band end calls.
void TurnBand180(SorterDC& dc, bool store);

// Copies a band plane (width pixels of 1, 2 or 4 bits, lines, whole bytes a line) into a page
// plane turned a quarter turn clockwise (lines of pageWidth pixels, whole bytes): band line y lands
// in page column (pageWidth - 1 - (firstLine + y)), band pixel x on page line x. Pixels are ORed in.
void RotateBand90(const uint8_t* band, uint32_t width, uint32_t lines, uint32_t firstLine, uint8_t* page,
                  uint32_t pageWidth, uint32_t pageLines, int bitsPerPixel = 1);

}  // namespace render
