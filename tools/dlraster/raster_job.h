// A renderer job opened on one page message in memory: the set-up dlraster and the page benchmark share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "render/meta_records.h"

struct SorterDC;

namespace dlraster {

// The job record the driver sends with its defaults for what the rasteriser reads: 2 bits per
// plane pixel, the colour library's settings record with every adjustment at its neutral index.
std::vector<uint8_t> defaultJobRecord();

// True when the bytes hold a page head and every block its page information counts.
bool isWholePage(const uint8_t* page, size_t size);

enum class PageLoad { Loaded, Refused, NoTurnedStore };

// One job of the renderer with its band-block table, open until destroyed.
class RasterJob {
public:
    // Opens the job on its record and applies the settings lines as if they stood in
    // [RENDER_DEBUG] of the configuration file. Null, with the reason in error, when refused.
    static std::unique_ptr<RasterJob> open(const std::vector<uint8_t>& jobRecord, const std::vector<std::string>& cfg,
                                           std::string& error);
    ~RasterJob();
    RasterJob(const RasterJob&) = delete;
    RasterJob& operator=(const RasterJob&) = delete;

    // Sets the page up for the band loop (page information, band index, turn, poster tile, band
    // order), with the turned page stores of stored-page mode when asked. The page (a whole page
    // message, see isWholePage) must outlive the rasterising.
    PageLoad loadPage(const uint8_t* page, bool turnedStores = false);

    // The loaded page through the band loop (on band threads unless the settings say otherwise).
    int raster();

    // Frees the band blocks the renderer filled and marks their slots free, as the driver does
    // once it has written them.
    void releaseBandBlocks();

    SorterDC& dc() { return *dc_; }
    const meta::BANDBlockData& table() const { return *table_; }

private:
    RasterJob() = default;
    std::unique_ptr<meta::BANDBlockData> table_ = std::make_unique<meta::BANDBlockData>();
    HANDLE handle_ = nullptr;
    SorterDC* dc_ = nullptr;
};

}  // namespace dlraster
