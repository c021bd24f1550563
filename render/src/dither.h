// Dither set-up (the tile tables read from the driver's files) and the renderer's threshold halftoning.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sorter_dc.h"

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

// The bytes of one store, zero until its matrix file fills them. They come from the system as
// untouched zero pages, so a store no file fills (no matrix files installed) costs the page set-up
// neither time nor memory.
class DitherStore {
public:
    // False when the memory cannot be had (the store is then empty).
    bool allocate(size_t bytes);
    uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t operator[](size_t i) const { return bytes_[i]; }
    friend bool operator==(const DitherStore& store, const std::vector<uint8_t>& bytes)
    {
        return store.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), store.data());
    }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], Free> bytes_;
    size_t size_ = 0;
};

// 256 pre-screened tiles a store, one per input level; a store the page does not use stays empty.
struct DitherMatrices {
    std::array<DitherStore, kDitherStores> store;
};

// Releases the previous tables, reads the type's dimension section and the matrix files. 1 when every
// matrix file of the page was read, 0 at the first one that cannot be opened.
int SetupDither(SorterDC& dc, uint16_t ditherType);
void FreeDitherCells(SorterDC& dc);
void FreeDitherMatrices(SorterDC& dc);

// Screens one band of ink values (C, M, Y, K bytes a pixel) into the planes: a byte of 128 or more
// is a dot, written as a full level of the job's bits per pixel. Always 1.
int RastHalftone_ben(SorterDC& dc, const uint8_t* ink, uint8_t* c, uint8_t* m, uint8_t* y, uint8_t* k);

// The renderer's own path for one band: the band pixels (rgb) to inks by transfer, then screened as
// RastHalftone_ben screens them. A few rows at a time go through the start of work, so the inks stay in
// the processor's cache between the two steps; both work pixel by pixel, so the planes are those of
// converting the whole band first. Only the band's lines on the page are converted, and of those only
// the columns dc.drawnArea marks, unless white paper makes dots through transfer.
// With `whitenAfter`, rgb is the band dc.drawnArea describes and its pixels are not needed once
// converted: each converted span is whitened while it is still in the cache, and the drawn area
// forgets it, which leaves the band reset next to nothing.
void ConvertAndScreenBand(SorterDC& dc, ColorTransferFn transfer, uint8_t* rgb, uint8_t* work,
                          uint8_t* const (&planes)[4], bool whitenAfter = false);

// Reverses the bit order of every byte; returns the count, or 0 for no row or a count below 1.
int ReverseBitsRow(uint8_t* row, int count);

}  // namespace render
