// The booklet page store: the two pages of a sheet side composed side by side, band by band, when
// booklets print with the long-edge feed. The left page is kept; the right page sends the sheet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/types.h"
#include "memory/global_buffer.h"

struct SorterDC;

namespace render {

inline constexpr int kStorePlanes = 4;  // K, C, M, Y

struct PageStore {
    std::array<ps::memory::GlobalBuffer, kStorePlanes> data;
    uint32_t lineBits = 0;     // pixels of a store line: twice the page width rounded up to 32
    uint32_t lineBytes = 0;    // at the job's bits per pixel
    uint32_t bandHeight = 0;
    uint32_t bandCount = 0;
    uint32_t halfBytes = 0;    // one page's part of a line
    uint32_t shift = 0;        // bytes the right page moves left to follow the left page's pixels

    size_t bandBytes() const { return static_cast<size_t>(lineBytes) * bandHeight; }
    uint8_t* band(int plane, uint32_t b) const
    {
        return !data[plane].empty() && b < bandCount ? data[plane].data() + b * bandBytes() : nullptr;
    }
};

// Store plane of a band plane index (C, M, Y, K band order).
inline constexpr int kStoreOfBandPlane[4] = {1, 2, 3, 0};

// Stored-page mode (rotated collation): every band of the page also goes, a quarter turn clockwise,
// into page stores K, C, M, Y (the booklet store's order), so that the page can later go out turned. A store line holds `width`
// pixels (page lines; twice the page height when both sides of a manual duplex sheet are kept) and
// the store has one line per band pixel column.
struct TurnedPageStore {
    std::array<std::vector<uint8_t>, kStorePlanes> plane;  // K, C, M, Y
    uint32_t width = 0, lines = 0, lineBytes = 0;
};

// Switches the job to stored-page mode with stores `width` pixels wide for bands of the current
// band width. 1, or 0 when the stores could not be allocated (the mode then stays off).
int AllocTurnedPageStore(SorterDC& dc, uint32_t width);
// Copies the current band (upright planes, H lines) into the turned page stores.
void StoreBandTurned90(SorterDC& dc);

int AllocPageBandStore(SorterDC& dc);
void FreePageBandStore(SorterDC& dc);
void StoreBandLeftHalf(SorterDC& dc);
void StoreBandRightHalf(SorterDC& dc);
// Codes the current store band with the word-delta coder and sends it. 1, or 0 when it failed.
int SendStoredBandEx(SorterDC& dc);
// The same for a right page's band without drawing, turning the store band first for a turned page.
int SendStoredBand(SorterDC& dc);

}  // namespace render
