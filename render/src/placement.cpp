// Page placement in the band-block ring. Single-sided pages are placed here in full; the duplex,
// booklet and manual-duplex placements report that they are not available yet and refuse.
#include "placement.h"

#include "diagnostics.h"
#include "sorter_dc.h"

namespace render {
namespace {

bool isPoster(const SorterDC& dc)
{
    uint16_t layout = meta::u16At(dc.JobInfo.data(), meta::job::wLayoutCode);
    return layout == 12 || layout == 22 || layout == 33 || layout == 44;
}

bool isTiledPoster(const SorterDC& dc)
{
    uint16_t layout = meta::u16At(dc.JobInfo.data(), meta::job::wLayoutCode);
    return layout == 22 || layout == 33 || layout == 44;
}

int notAvailable(SorterDC& dc, const char* what)
{
    DbgViewPrint(&dc, 0, "Rdr: %s is not available in this build\n", what);
    DbgLogFile(&dc, 0, "%s is not available in this build", what);
    return 0;
}

}  // namespace

int BuildBandOrder(SorterDC& dc)
{
    uint32_t fill = dc.pShareMemBlk->dwFillPos.load() & 0xFFFF;
    uint32_t n = isPoster(dc) ? dc.wTileBands : dc.wBandsInPage;
    if (n > meta::kMaxBands) n = meta::kMaxBands;
    dc.lpbSequence.fill(0xFFFF);
    dc.lpbSequence[0] = 0;
    bool reversed = dc.wRotatePage && !isPoster(dc);
    for (uint32_t b = 0; b < n; ++b)
        dc.lpbSequence[b + 1] = static_cast<uint16_t>(reversed ? n - b : b + 1);
    if (!(isPoster(dc) && dc.wRotatePage)) dc.dwStartPosition = fill % meta::kBandSlots;
    return 1;
}

bool IsLastBand(const SorterDC& dc)
{
    uint32_t n = isPoster(dc) ? dc.wTileBands : dc.wBandsInPage;
    if (dc.wRotatePage) return !isTiledPoster(dc) && dc.wCurBandNo == 0;
    return n && dc.wCurBandNo == n - 1;
}

int SendBlankBackPage(SorterDC& dc) { return notAvailable(dc, "SendBlankBackPage"); }

int CheckDuplexPaper(SorterDC& dc)
{
    // The page flow restores these after the page.
    dc.wSavedDocStyle = meta::u16At(dc.JobInfo.data(), meta::job::wDocStyle);
    dc.bSavedDuplexOn = dc.bDuplexOn;
    return 1;
}

int SaveManualDuplexPage(SorterDC& dc) { return notAvailable(dc, "SaveManualDuplexPage"); }
int SendManualDuplexPages(SorterDC& dc) { return notAvailable(dc, "SendManualDuplexPages") ? 0 : 1; }
int AllocPageBandStore(SorterDC& dc) { return notAvailable(dc, "AllocPageBandStore"); }
void FreePageBandStore(SorterDC&) {}

}  // namespace render
