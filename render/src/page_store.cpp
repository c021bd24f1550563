// The booklet page store and the turned page stores of stored-page mode.
#include "page_store.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "band_blocks.h"
#include "band_turn.h"
#include "diagnostics.h"
#include "placement.h"
#include "platform_calls.h"
#include "raster.h"
#include "sorter_dc.h"
#include "stream.h"
#include "word_lz.h"

namespace render {
// A quarter turn makes each band column a store line, so the store has as many lines as the band
// is wide. It is handed to dc once its planes exist; when a plane allocation fails, dc has no
// store and StoreBandTurned90 does nothing.
int AllocTurnedPageStore(SorterDC& dc, uint32_t width)
{
    dc.turnedStore.reset();
    auto store = std::make_shared<TurnedPageStore>();
    const uint32_t bits = bitsPerPixel(dc);
    store->width = width;
    store->lines = dc.wBandWidth;
    // Rounded up to whole bytes: 4961 pixels at 2 bits are 9922 bits, or 1241 bytes.
    store->lineBytes = (width * bits + 7) / 8;
    try {
        for (int p = 0; p < kStorePlanes; ++p)
            if (p == 0 || !isMonochrome(dc)) store->plane[p].assign(static_cast<size_t>(store->lineBytes) * store->lines, 0);
    } catch (const std::bad_alloc&) {
        DbgLogFile(&dc, 0, "malloc failed");
        return 0;
    }
    dc.turnedStore = std::move(store);
    return 1;
}

void StoreBandTurned90(SorterDC& dc)
{
    TurnedPageStore* store = dc.turnedStore.get();
    if (!store) return;
    // The second side of a manual duplex sheet goes after the first side's lines.
    uint32_t line = dc.wCurBandNo * dc.wBandHeight;
    // With 7016 page lines, band 3 of 256 lines starts at 768 on the first side and at 7784 on the
    // second.
    if (isBooklet(dc) && !longEdgeFeed(dc) && dc.dwBookletSide == 2)
        line += meta::PageInfo::wPageHeight::read(dc.PageInfo.data());
    const int bits = static_cast<int>(bitsPerPixel(dc));
    for (int p = 0; p < 4; ++p) {
        std::vector<uint8_t>& to = store->plane[kStoreOfBandPlane[p]];
        const GlobalBuffer& band = dc.bandPlanes[p];
        // RotateBand90 is told a full band height, so a plane that is absent or smaller than that
        // is left out.
        if (to.empty() || band.empty() || band.size() < PlaneRowBytes(dc) * size_t{dc.wBandHeight}) continue;
        RotateBand90(band.data(), dc.wBandWidth, dc.wBandHeight, line, to.data(), store->width, store->lines, bits);
    }
}

// Sizes a store for two pages side by side, each half padded to a multiple of 32 pixels. On
// failure the local store frees the planes it already has, and dc is left without one.
int AllocPageBandStore(SorterDC& dc)
{
    dc.pageStore.reset();
    auto store = std::make_unique<PageStore>();
    uint32_t bits = bitsPerPixel(dc);
    uint32_t w32 = (meta::PageInfo::wPageWidth::read(dc.PageInfo.data()) + 31u) / 32u * 32u;
    store->lineBits = 2 * w32;
    store->lineBytes = 2 * w32 * bits / 8;
    store->halfBytes = w32 * bits / 8;
    // The padding of one half in bytes. A width of 4961 pads to 4992; at 2 bits a half is 1248
    // bytes and the 31 spare pixels give a shift of 7.
    store->shift = (w32 - meta::PageInfo::wPageWidth::read(dc.PageInfo.data())) * bits / 8;
    store->bandHeight = dc.wBandHeight ? dc.wBandHeight : 1;
    uint32_t height = meta::PageInfo::wPageHeight::read(dc.PageInfo.data());
    store->bandCount = (height + store->bandHeight - 1) / store->bandHeight;
    size_t size = 4 * static_cast<size_t>(w32) + store->bandBytes() * store->bandCount;
    if (size > UINT32_MAX) return 0;
    for (int p = 0; p < kStorePlanes; ++p) {
        store->data[p] = ps::memory::GlobalBuffer::zeroed(size);
        if (store->data[p].empty()) return 0;
    }
    dc.pageStore = std::move(store);
    return 1;
}

void FreePageBandStore(SorterDC& dc) { dc.pageStore.reset(); }

namespace {

// The right page starts over the left half's padding, so the pages meet without a gap: with
// 1248-byte halves and a shift of 7 it starts at byte 1241. The left half must be stored first,
// because its copy includes that padding and would overwrite the start of the right page.
void copyHalves(SorterDC& dc, bool right)
{
    PageStore* store = dc.pageStore.get();
    if (!store) return;
    uint32_t bandLineBytes = dc.wBandWidth * bitsPerPixel(dc) / 8;
    uint32_t copy = right ? store->halfBytes - store->shift : store->halfBytes;
    uint32_t offset = right ? store->halfBytes - store->shift : 0;
    copy = std::min(copy, bandLineBytes);
    for (int p = 0; p < 4; ++p) {
        if (isMonochrome(dc) && p != 3) continue;
        const auto& plane = dc.bandPlanes[p];
        uint8_t* band = store->band(kStoreOfBandPlane[p], dc.wCurBandNo);
        if (plane.empty() || !band) continue;
        // A plane smaller than a full band gives only the lines it really holds.
        uint32_t lines = std::min<uint32_t>(store->bandHeight, static_cast<uint32_t>(plane.size() / bandLineBytes));
        for (uint32_t y = 0; y < lines; ++y)
            std::memcpy(band + y * store->lineBytes + offset, plane.data() + y * bandLineBytes, copy);
    }
}

}  // namespace

void StoreBandLeftHalf(SorterDC& dc) { copyHalves(dc, false); }
void StoreBandRightHalf(SorterDC& dc) { copyHalves(dc, true); }

// Codes the planes first and sends them afterwards, because the shared block is allocated for
// their total size. Returns 0 without a store or when a plane does not fit its buffer.
int SendStoredBandEx(SorterDC& dc)
{
    PageStore* store = dc.pageStore.get();
    if (!store || !store->band(0, dc.wCurBandNo)) return 0;
    uint32_t height = meta::PageInfo::wPageHeight::read(dc.PageInfo.data());
    uint32_t b = dc.wCurBandNo;
    uint32_t lines = b + 1 == store->bandCount ? height - b * store->bandHeight : store->bandHeight;
    lines = std::min(lines, store->bandHeight);
    // Turning a band by 180 degrees moves the lines of a short last band to its bottom. With 104
    // used lines in a band of 256, the first 152 are skipped.
    size_t skipLines = dc.wRotatePage ? store->bandHeight - lines : 0;
    const WordLzCoder coder(IsLastBand(dc));
    std::vector<uint8_t> coded[kStorePlanes];
    static constexpr int kSendOrder[kStorePlanes] = {0, 3, 2, 1};  // K, Y, M, C in store planes
    static constexpr uint32_t kPlaneNumber[kStorePlanes] = {pl::kBlack, pl::kCyan, pl::kMagenta, pl::kYellow};
    uint32_t total = 0, planes = 0;
    for (int p : kSendOrder) {
        if (isMonochrome(dc) && p != 0) continue;
        const uint8_t* source = store->band(p, b) + skipLines * store->lineBytes;
        // Leaves room for data that grows in coding: 8 bytes for each line and 64 more.
        coded[p].resize(lines * store->lineBytes + 8 * lines + 64);
        const std::optional<uint32_t> n = coder.code({source, store->lineBytes, lines}, coded[p]);
        if (!n) {
            DbgLogFile(&dc, 0, "SendStoredBandEx: band %d does not fit", static_cast<int>(b));
            return 0;
        }
        coded[p].resize(*n);
        total += *n;
        ++planes;
    }
    dc.dwHeaderChk = kKindBand;
    // Counts 48 bytes for each plane besides its coded data.
    dc.dwBlockSize = total + 48 * planes;
    if (!AllocateShareMEM(dc)) return 0;
    // Planes skipped in monochrome have empty buffers and are reported with size 0.
    SendBandHeader(dc, static_cast<uint32_t>(coded[1].size()), static_cast<uint32_t>(coded[2].size()),
                   static_cast<uint32_t>(coded[3].size()), static_cast<uint32_t>(coded[0].size()));
    int ok = 1;
    for (int p : kSendOrder) {
        if (isMonochrome(dc) && p != 0) continue;
        ok = ok && sendPLBandHeader(dc, kPlaneNumber[p], static_cast<uint32_t>(coded[p].size()));
        ok = ok && FillOutData(dc, kPatternBlack, coded[p].data(), static_cast<uint32_t>(coded[p].size()));
    }
    // Also runs after a failed write, so the allocated block is still handed to FillShareMemBlock;
    // the failure is returned through ok.
    FillShareMemBlock(dc);
    dc.dwBlockSize = 0;
    return ok;
}

// The turn has to come first, because SendStoredBandEx looks for a turned band's lines at the
// bottom.
int SendStoredBand(SorterDC& dc)
{
    if (dc.wRotatePage) TurnBand180(dc, true);
    return SendStoredBandEx(dc);
}

}  // namespace render
