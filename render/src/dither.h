// Dither set-up (the tile tables read from the driver's files) and the renderer's threshold halftoning.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct SorterDC;

namespace render {

// The stores in reading order: smooth Y, M, C, K, then detail Y, M, C, K.
inline constexpr int kDitherStores = 8;

// The tile geometry the dimension section gave for each store, and the file-index settings of the
// 2- and 4-bit screens.
struct DitherCells {
    uint16_t type = 0;
    uint32_t bitsPerPixel = 1;
    std::array<uint32_t, kDitherStores> width{}, height{};
    uint32_t baseFileIndex = 0, segment = 0;
};

// 256 pre-screened tiles a store, one per input level; a store the page does not use stays empty.
struct DitherMatrices {
    std::array<std::vector<uint8_t>, kDitherStores> store;
};

// Releases the previous tables, reads the type's dimension section and the matrix files. 1 when every
// matrix file of the page was read, 0 at the first one that cannot be opened.
int SetupDither(SorterDC& dc, uint16_t ditherType);
void FreeDitherCells(SorterDC& dc);
void FreeDitherMatrices(SorterDC& dc);

// Screens one band of ink values (C, M, Y, K bytes a pixel) into the planes: a byte of 128 or more
// is a dot, written as a full level of the job's bits per pixel. Always 1.
int RastHalftone_ben(SorterDC& dc, const uint8_t* ink, uint8_t* c, uint8_t* m, uint8_t* y, uint8_t* k);

// Reverses the bit order of every byte; returns the count, or 0 for no row or a count below 1.
int ReverseBitsRow(uint8_t* row, int count);

}  // namespace render
