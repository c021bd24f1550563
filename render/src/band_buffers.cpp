// The rasteriser's buffers: job-long row buffers and coder work area, and the band buffers of a page
// (the band of 32-bit pixels, the band work buffer, the ink planes and the poster tile planes).
#include <algorithm>
#include <cstring>
#include <utility>

#include "band_blocks.h"
#include "raster.h"
#include "sorter_dc.h"

namespace render {
namespace {

constexpr uint32_t kRowBufferSize = 65536;
constexpr uint32_t kWorkAreaSize = 0x7000;
// The largest band the buffers take: far above any page of the printer (A3 at 1,200 dpi and 256
// lines is 14 MB), and well inside 32-bit sizes.
constexpr uint64_t kMaxBandBytes = 256u << 20;

// W x H pixels of four bytes, raised to whole kilobytes.
uint32_t rgbBandBytes(const SorterDC& dc)
{
    return roundUp(static_cast<uint32_t>(dc.wBandWidth) * dc.wBandHeight * 4, 1024);
}

bool bandTooLarge(const SorterDC& dc)
{
    return static_cast<uint64_t>(dc.wBandWidth) * dc.wBandHeight * 4 > kMaxBandBytes || !dc.wBandWidth ||
           !dc.wBandHeight;
}

uint32_t planeBytes(const SorterDC& dc) { return PlaneRowBytes(dc) * dc.wBandHeight; }

uint32_t tilePlaneBytes(const SorterDC& dc)
{
    uint32_t pixelsPerByte = 8 / bitsPerPixel(dc);
    return static_cast<uint32_t>(static_cast<uint64_t>(dc.wTileWidth) * dc.wTileHeight / pixelsPerByte);
}

bool fourPlaneLayout(const SorterDC& dc)
{
    return pageGet<meta::PageInfo::bitPerColor>(dc) == 2 || !isBooklet(dc) || dc.wCurPageNo % 2 == 1;
}

// Grows a buffer to at least `bytes`, keeping one whose block is large enough; `fresh` tells a new one.
bool grow(GlobalBuffer& block, uint32_t bytes, bool* fresh = nullptr)
{
    if (block.resize(bytes)) return true;
    if (fresh) *fresh = true;
    return block.reallocate(bytes);
}

// Moves the band buffers (blocks and plane capacity) from one holder to another, leaving the first empty.
void moveBandBuffers(BandBufferSet& from, BandBufferSet& to) { to = std::exchange(from, {}); }

size_t bandPixelBytes(const SorterDC& dc) { return static_cast<size_t>(dc.wBandWidth) * dc.wBandHeight * 4; }

}  // namespace

uint32_t PlaneRowBytes(const SorterDC& dc) { return (static_cast<uint32_t>(dc.wBandWidth) * bitsPerPixel(dc) + 31) / 32 * 4; }

int AllocJobBuffers(SorterDC& dc)
{
    for (auto& row : dc.rowBuffers)
        if (!row.reallocate(kRowBufferSize)) return 0;
    // The work area exists in every mode: the word-delta coder needs it whenever it can run. Without
    // it the job still prints; only that coder is unavailable.
    dc.workArea.reallocate(kWorkAreaSize);
    return 1;
}

int AllocBandBuffers(SorterDC& dc)
{
    if (dc.dwRenderState & kStateBandsInUse) return 0;
    dc.dwRenderState |= kStateBandsInUse;
    bool four = fourPlaneLayout(dc);
    uint32_t mine = four ? kStateFourPlanes : kStateKPlane, other = four ? kStateKPlane : kStateFourPlanes;
    if (dc.dwRenderState & other) {
        FreeBandBuffers(dc);
        dc.dwRenderState &= ~other;
    }
    dc.dwRenderState |= mine;
    if (bandTooLarge(dc)) return 0;

    uint32_t n = rgbBandBytes(dc);
    bool fresh = false;
    bool ok = grow(dc.rgbBand, n, &fresh);
    if (fresh) dc.drawnArea.markAll();  // new memory: whatever it holds is not white
    if (!ok || !grow(dc.bandWork, n)) return 0;

    uint32_t p = planeBytes(dc);
    bool poster = isPoster(dc);
    if (four) {
        if (dc.dwPlaneCapacity >= p) {
            for (auto& plane : dc.bandPlanes) {
                plane.resize(p);
                std::memset(plane.data(), 0, p);
            }
            return 1;
        }
        dc.dwPlaneCapacity = 0;
        for (auto& plane : dc.bandPlanes)
            if (!plane.reallocate(p)) return 0;
        if (poster)
            for (auto& tile : dc.tilePlanes)
                if (!tile.reallocate(tilePlaneBytes(dc))) return 0;
        dc.dwPlaneCapacity = p;
        return 1;
    }
    // A monochrome even page of manual duplex draws its K plane only.
    GlobalBuffer& k = dc.bandPlanes[3];
    if (dc.dwPlaneCapacity >= p && k.resize(p)) {
        std::memset(k.data(), 0, p);
        if (poster && !dc.tilePlanes[0].empty()) std::memset(dc.tilePlanes[0].data(), 0, dc.tilePlanes[0].size());
        return 1;
    }
    dc.dwPlaneCapacity = 0;
    if (!k.reallocate(p)) return 0;
    if (poster && !dc.tilePlanes[0].reallocate(tilePlaneBytes(dc))) return 0;
    dc.dwPlaneCapacity = p;
    return 1;
}

int ClearBandBuffer(SorterDC& dc)
{
    if (!(dc.dwRenderState & kStateBandsInUse) || dc.rgbBand.empty()) return -1;
    std::memset(dc.rgbBand.data(), 0xFF, dc.rgbBand.capacity());
    dc.drawnArea.forget();
    return 1;
}

int WhitenBandBuffer(SorterDC& dc)
{
    if (!(dc.dwRenderState & kStateBandsInUse) || dc.rgbBand.empty()) return -1;
    dc.drawnArea.whiten(reinterpret_cast<uint32_t*>(dc.rgbBand.data()), dc.wBandWidth, dc.wBandHeight);
    return 1;
}

int EndBandBuffers(SorterDC& dc)
{
    if (!(dc.dwRenderState & kStateBandsInUse)) return -1;
    dc.dwRenderState &= ~kStateBandsInUse;
    return 1;
}

void FreeBandBuffers(SorterDC& dc) { static_cast<BandBufferSet&>(dc) = {}; }

void TakeBandBuffers(SorterDC& dc, BandBuffers& kept)
{
    moveBandBuffers(kept, dc);
    dc.dwRenderState = (dc.dwRenderState & ~(kStateFourPlanes | kStateKPlane)) | std::exchange(kept.layout, 0);
    if (!dc.rgbBand.empty() && std::exchange(kept.whiteBytes, 0) >= bandPixelBytes(dc)) dc.drawnArea.forget();
    else dc.drawnArea.markAll();
}

void KeepBandBuffers(SorterDC& dc, BandBuffers& kept)
{
    kept = {};
    if (!dc.rgbBand.empty()) {
        dc.drawnArea.whiten(reinterpret_cast<uint32_t*>(dc.rgbBand.data()), dc.wBandWidth, dc.wBandHeight);
        kept.whiteBytes = std::min(bandPixelBytes(dc), dc.rgbBand.size());
    }
    kept.layout = dc.dwRenderState & (kStateFourPlanes | kStateKPlane);
    dc.dwRenderState &= ~(kStateFourPlanes | kStateKPlane);
    moveBandBuffers(dc, kept);
}

}  // namespace render
