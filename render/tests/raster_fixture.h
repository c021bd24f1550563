// A job context with one page loaded by the job side's own page set-up, a band output that records
// what the band loop sends, and a tap that keeps the drawn bands as one page image.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "band_output.h"
#include "meta_commands.h"
#include "page_builder.h"
#include "page_flow.h"
#include "raster.h"
#include "render/meta_records.h"
#include "sorter_dc.h"

namespace rastertest {

// Records every band-end call as a short word: B<band>k<kind> drawn band, E<first>[-<last>] empty
// bands, W<first>[-<last>] blank run-length bands, S<band> stored band, P page end.
class Recorder : public render::BandOutput {
public:
    std::vector<std::string> calls;
    int failBand = -1;        // BandEnd of this band reports failed output
    int tileEndBand = -1;     // BandEnd of this band completes the poster tile

    int BandEnd(SorterDC& dc, uint32_t, uint32_t lines, uint32_t, uint32_t, uint16_t kind) override
    {
        calls.push_back("B" + std::to_string(dc.wCurBandNo) + "k" + std::to_string(kind));
        render::TapBand(dc, lines);
        if (dc.wCurBandNo == tileEndBand) {
            dc.wTileComplete = 1;
            ++dc.wTileIndex;
        }
        return dc.wCurBandNo == failBand ? 0 : 1;
    }
    int EmptyBands(SorterDC& dc) override { return pending("E", dc); }
    int BlankBands(SorterDC& dc) override { return pending("W", dc); }
    int StoredBand(SorterDC& dc) override
    {
        calls.push_back("S" + std::to_string(dc.wCurBandNo));
        return 1;
    }
    int PageEnd(SorterDC&) override
    {
        calls.push_back("P");
        return 1;
    }
    std::string joined() const
    {
        std::string s;
        for (const auto& c : calls) s += (s.empty() ? "" : " ") + c;
        return s;
    }

private:
    int pending(const char* what, SorterDC& dc)
    {
        uint32_t n = dc.dwPendingWhiteBands, last = dc.wCurBandNo - 1u, first = dc.wCurBandNo - n;
        calls.push_back(what + std::to_string(first) + (n > 1 ? "-" + std::to_string(last) : ""));
        dc.dwPendingWhiteBands = 0;
        return 1;
    }
};

// The whole page as the tap saw it: W x page height pixels, bands never drawn left 0xFF.
struct PageImage {
    uint32_t width = 0, height = 0, bandHeight = 0;
    std::vector<uint8_t> rgba;

    uint32_t pixel(uint32_t x, uint32_t y) const
    {
        uint32_t v;
        std::memcpy(&v, rgba.data() + (static_cast<size_t>(y) * width + x) * 4, 4);
        return v;
    }
    static void tap(void* user, uint32_t band, uint32_t lines, const uint8_t* rgb)
    {
        auto* image = static_cast<PageImage*>(user);
        size_t row = static_cast<size_t>(image->width) * 4;
        for (uint32_t y = 0; y < lines && band * image->bandHeight + y < image->height; ++y)
            std::memcpy(image->rgba.data() + (band * image->bandHeight + y) * row, rgb + y * row, row);
    }
};

struct JobSetup {
    meta::CompressMode compressMode = meta::CompressMode::Jbig;
    uint16_t keepCompatible = 1;
    uint16_t duplexMode = 0;
    bool storeFlag = false;
    uint16_t layout = 0;
    uint32_t performanceFlag = 0;
    uint16_t bandHeight = 256;
    uint8_t cmsBitMode = 1;
};

// One job context, loaded page by page through the job side's page set-up.
class RasterJob {
public:
    explicit RasterJob(const JobSetup& setup = {}) : dc_(std::make_unique<SorterDC>())
    {
        SorterDC& dc = *dc_;
        meta::JobInfo::wJobInfoSize::write(dc.JobInfo.data(), meta::kJobInfoSizeWord);
        meta::JobInfo::bCMSBitMode::write(dc.JobInfo.data(), setup.cmsBitMode);
        meta::JobInfo::wDocStyle::write(dc.JobInfo.data(), setup.duplexMode);
        meta::JobInfo::wFeedLongEdge::write(dc.JobInfo.data(), setup.storeFlag ? 1 : 0);
        meta::JobInfo::wLayoutCode::write(dc.JobInfo.data(), setup.layout);
        dc.CompressMode = setup.compressMode;
        dc.wKeepCompatible = setup.keepCompatible;
        dc.PerformanceFlag = setup.performanceFlag;
        dc.wBandHeightCfg = setup.bandHeight;
        dc.pBandOutput = &recorder;
        render::AllocJobBuffers(dc);
    }

    SorterDC& dc() { return *dc_; }

    // Loads page `number` of the job from a whole page message; false when the set-up refused it.
    bool load(std::vector<uint8_t> message, uint16_t number)
    {
        message_ = std::move(message);
        const uint8_t* info = message_.data() + meta::kPageInfoOffsetInHead;
        SorterDC& dc = *dc_;
        dc.wCurPageNo = static_cast<uint16_t>(number - 1);
        dc.dwBookletSide = number % 2 ? 1 : 2;
        render::SetPageDataPointers(dc, info);
        if (!render::LoadPageInfo(dc, info) || !render::LoadBandIndex(dc)) return false;
        if (render::isPoster(dc)) render::SetPosterTile(dc);
        image.width = dc.wBandWidth;
        image.height = render::pageGet<meta::PageInfo::wPageHeight>(dc);
        image.bandHeight = dc.wBandHeight;
        image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0xFF);
        dc.pfnBandTap = PageImage::tap;
        dc.pBandTapUser = &image;
        return true;
    }

    Recorder recorder;
    PageImage image;

private:
    std::unique_ptr<SorterDC> dc_;
    std::vector<uint8_t> message_;
};

}  // namespace rastertest
