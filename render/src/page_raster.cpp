// Sorter_Raster: one page through the band loop, between its band buffers and its debug dumps.
#include "band_threads.h"
#include "debug_dumps.h"
#include "diagnostics.h"
#include "raster.h"
#include "sorter_dc.h"

namespace render {

int Sorter_Raster(SorterDC& dc, int)
{
    DbgViewPrint(&dc, 0, "Rdr: Sorter_Raster invoke GetBandsData\n");
    // Posters and manual duplex keep state from band to band; they, and OpenMultiThread 0, render
    // on this thread. Every other page goes to the band threads.
    // A recording band output (tests, tools) sees the calls in band order: it keeps this thread too,
    // and so does stored-page mode, whose bands share the bytes of the turned page stores.
    if (dc.OpenMultiThread && !isPoster(dc) && duplexMode(dc) != 3 && !dc.pBandOutput && dc.pShareMemBlk &&
        !dc.turnedStore)
        return CreateBandThreads(dc);
    if (!AllocBandBuffers(dc)) {
        EndBandBuffers(dc);
        return 0;
    }
    ClearBandBuffer(dc);
    dc.wLinesDone = 0;
    dc.wContentSeen = 0;
    bool carriesOver = duplexMode(dc) == 3 && dc.wCurPageNo % 2 == 0;
    if (!carriesOver) {
        dc.wLeadingBlankLines = 0;
        dc.dwPendingWhiteBands = 0;
    }
    OpenPageDumps(dc);
    int result = GetBandsData(dc, 4096);
    DbgViewPrint(&dc, 0, "Rdr: Sorter_Raster invoke GetBandsData -- end\n");
    ClosePageDumps(dc);
    EndBandBuffers(dc);
    return result;
}

}  // namespace render
