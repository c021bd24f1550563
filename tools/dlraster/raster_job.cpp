// A renderer job opened on one page message in memory: job record, settings, page set-up, band blocks.
#include "raster_job.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "band_blocks.h"
#include "base/endian.h"
#include "config.h"
#include "page_flow.h"
#include "placement.h"
#include "raster.h"
#include "render/exports.h"
#include "sorter_dc.h"

namespace dlraster {
namespace {

// Applies settings lines as if they stood in [RENDER_DEBUG] of the configuration file.
bool applyConfig(SorterDC& dc, const std::vector<std::string>& lines)
{
    // mkstemp fills in the X characters, so the name needs a writable array. The lines go through
    // a real file because ReadRenderConfig takes a file name.
    char name[] = "/tmp/dlraster-cfg-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return false;
    std::string text = "[RENDER_DEBUG]\n";
    for (const auto& line : lines) text += line + "\n";
    // A short write counts as failure, so a cut-off settings file is never applied. The file is
    // removed either way.
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (written) render::ReadRenderConfig(name, dc);
    std::remove(name);
    return written;
}

}  // namespace

std::vector<uint8_t> defaultJobRecord()
{
    // Starts zero-filled, so a field not set below reads as 0. info and settings point into this
    // vector, which must not grow while they are in use.
    std::vector<uint8_t> record(meta::kJobHeadSize, 0);
    using CS = cms::CMSSettings;
    meta::JobHead::dwTag::write(record.data(), meta::kJobMagic);
    meta::JobHead::dwSize::write(record.data(), meta::kJobHeadSize);
    uint8_t* info = meta::JobHead::info::at(record.data());
    meta::JobInfo::wJobInfoSize::write(info, meta::kJobInfoSizeWord);
    uint8_t* settings = meta::JobInfo::cmsSettings::at(info);
    CS::RecordSize::write(settings, CS::size);
    CS::bCMSBitMode::write(settings, 1);
    // Neutral adjustments: index 3 for the balance, contrast, saturation and brightness.
    for (size_t i = 0; i < CS::bBalance2::count; ++i) CS::bBalance2::write(settings, i, 3);
    CS::bRGBContrast::write(settings, 3);
    CS::bRGBSaturation::write(settings, 3);
    CS::bRGBBright::write(settings, 3);
    return record;
}

bool isWholePage(const uint8_t* page, size_t size)
{
    // The size test must come first: it keeps PageBlocksLength from reading past a short buffer
    // and the subtraction from wrapping below zero. A bare head passes only if it counts no block
    // bytes.
    return size >= meta::kPageHeadSize &&
           render::PageBlocksLength(page + meta::kPageInfoOffsetInHead) <= size - meta::kPageHeadSize;
}

std::unique_ptr<RasterJob> RasterJob::open(const std::vector<uint8_t>& jobRecord, const std::vector<std::string>& cfg,
                                           std::string& error)
{
    // The constructor is private, so make_unique cannot reach it. An early return below destroys
    // the job, and the destructor closes the handle if one was opened.
    std::unique_ptr<RasterJob> job(new RasterJob);
    job->handle_ = Sorter_OpenJob(job->table_.get(), "KRM7300", 0);
    if (!job->handle_ ||
        Sorter_ReceiveMetaData(job->handle_, jobRecord.data(), static_cast<uint32_t>(jobRecord.size())) != 1) {
        error = "the renderer refused the job record";
        return nullptr;
    }
    job->dc_ = static_cast<SorterDC*>(job->handle_);
    if (!applyConfig(*job->dc_, cfg)) {
        error = "the settings could not be applied";
        return nullptr;
    }
    return job;
}

RasterJob::~RasterJob()
{
    if (handle_) Sorter_CloseJob(handle_);
}

PageLoad RasterJob::loadPage(const uint8_t* page, bool turnedStores)
{
    SorterDC& dc = *dc_;
    const uint8_t* info = page + meta::kPageInfoOffsetInHead;
    render::SetPageDataPointers(dc, info);
    // The page information must be loaded before the steps below, as the turned stores take their
    // width from its page height. If it fails to load, the band index is not tried.
    if (!render::LoadPageInfo(dc, info) || !render::LoadBandIndex(dc)) return PageLoad::Refused;
    // A job printed upside down turns its pages, as the page flow decides outside booklets.
    if (render::jobGet<meta::JobInfo::bRotate180>(dc) && !render::isBooklet(dc)) dc.wRotatePage = 1;
    if (render::isPoster(dc)) render::SetPosterTile(dc);
    // Stored-page mode: the page kept a quarter turn round in stores one page height wide.
    if (turnedStores && !render::AllocTurnedPageStore(dc, render::pageGet<meta::PageInfo::wPageHeight>(dc)))
        return PageLoad::NoTurnedStore;
    render::BuildBandOrder(dc);
    // The slot after dwStartPosition, wrapped round the table: from the last slot, kBandSlots - 1,
    // the page starts at slot 0.
    dc.wCurPageStartBlkNo = static_cast<uint16_t>((dc.dwStartPosition + 1) % meta::kBandSlots);
    return PageLoad::Loaded;
}

int RasterJob::raster() { return render::Sorter_Raster(*dc_, 0); }

void RasterJob::releaseBandBlocks()
{
    for (uint32_t slot = 0; slot < meta::kBandSlots; ++slot) {
        meta::BandBlock& entry = table_->BANDBlockData[slot];
        render::ReleaseSlotBlock(*dc_, slot);
        entry.dwSize = 0;
        entry.pData = nullptr;
        // The flag is cleared last, with release order, so a reader that sees this 0 through an
        // acquire load also sees the cleared size and pointer.
        entry.dwFlag.store(0, std::memory_order_release);
    }
}

}  // namespace dlraster
