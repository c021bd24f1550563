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
    if (RendersOnBandThreads(dc)) return CreateBandThreads(dc);
    if (!AllocBandBuffers(dc)) {
        EndBandBuffers(dc);
        return 0;
    }
    ClearBandBuffer(dc);
    dc.wLinesDone = 0;
    dc.wContentSeen = 0;
    bool carriesOver = isBooklet(dc) && dc.wCurPageNo % 2 == 0;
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
