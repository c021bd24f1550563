// Fuzzes the band loop over a page message: the job side's page set-up reads the head, the page
// information and the five blocks, then the interpreter runs every command with a recording band
// end and the band tap. Inputs are capped at 1 MiB, and pages wider than 8,192 or taller than
// 4,096 pixels are skipped: the bytes that steer the drawing are the same on small pages, and
// large bands only slow each run down.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "band_output.h"
#include "meta_commands.h"
#include "page_flow.h"
#include "raster.h"
#include "render/meta_records.h"
#include "sorter_dc.h"

namespace {

// Takes every band-end call and touches what it is handed, as a band end would.
class Recorder : public render::BandOutput {
public:
    uint64_t sum = 0;
    int BandEnd(SorterDC& dc, uint32_t, uint32_t lines, uint32_t, uint32_t, uint16_t kind) override
    {
        render::TapBand(dc, lines);
        sum += kind;
        return 1;
    }
    int EmptyBands(SorterDC& dc) override { return clear(dc); }
    int BlankBands(SorterDC& dc) override { return clear(dc); }
    int StoredBand(SorterDC&) override { return 1; }
    int PageEnd(SorterDC&) override { return 1; }

private:
    int clear(SorterDC& dc)
    {
        sum += dc.dwPendingWhiteBands;
        dc.dwPendingWhiteBands = 0;
        return 1;
    }
};

void tap(void* user, uint32_t, uint32_t lines, const uint8_t* rgb)
{
    // The last pixel of the band's first line: the tap may read the whole band.
    auto* dc = static_cast<SorterDC*>(user);
    if (lines) static_cast<void>(rgb[static_cast<size_t>(dc->wBandWidth) * 4 - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20) || size < meta::kPageHeadSize) return 0;
    std::vector<uint8_t> message(data, data + size);
    const uint8_t* info = message.data() + meta::kPageInfoOffsetInHead;
    if (render::PageBlocksLength(info) > size - meta::kPageHeadSize) return 0;
    if (meta::PageInfo::wPageWidth::read(info) > 8192 || meta::PageInfo::wPageHeight::read(info) > 4096) return 0;

    auto dc = std::make_unique<SorterDC>();
    Recorder recorder;
    meta::JobInfo::bCMSBitMode::write(dc->JobInfo.data(), 1);
    dc->pBandOutput = &recorder;
    dc->pfnBandTap = tap;
    dc->pBandTapUser = dc.get();
    // The job settings the band loop branches on come from the last byte of the page information,
    // which only the band end reads (the high byte of the test-page flag).
    uint8_t job = info[meta::kPageInfoSize - 1];
    dc->bWatermarkFill = job & 1;
    dc->CompressMode = static_cast<meta::CompressMode>((job >> 1) % 3);
    dc->wKeepCompatible = (job >> 3) & 1;
    if (job & 0x10) render::setDuplexMode(*dc, meta::DocStyle::Booklet);
    if (job & 0x20) meta::JobInfo::wFeedLongEdge::write(dc->JobInfo.data(), 1);
    if (job & 0x40) meta::JobInfo::wLayoutCode::write(dc->JobInfo.data(), static_cast<uint16_t>(meta::PosterLayout::TwoByTwo));
    dc->PerformanceFlag = job >> 7;
    dc->wCurPageNo = job & 0x20 ? 1 : 0;
    render::AllocJobBuffers(*dc);
    render::SetPageDataPointers(*dc, info);
    if (render::LoadPageInfo(*dc, info) && render::LoadBandIndex(*dc)) {
        if (render::isPoster(*dc)) render::SetPosterTile(*dc);
        render::Sorter_Raster(*dc, 0);
    }
    return 0;  // the context frees its buffers as it goes
}
