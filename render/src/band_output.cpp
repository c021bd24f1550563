// The printer's own band output behind the band-end seam, and the band tap.
#include "band_output.h"

#include "page_store.h"
#include "raster.h"
#include "sorter_dc.h"
#include "stream.h"

namespace render {
namespace {

// Forwards each band or page event to the matching stream writer and returns its result unchanged;
// it holds no state, so one instance serves all job contexts.
class PrinterOutput final : public BandOutput {
public:
    int BandEnd(SorterDC& dc, uint32_t rowBytes, uint32_t lines, uint32_t planeBytes, uint32_t pixels,
                uint16_t objectKind) override
    {
        return RAS_BANDEND(dc, rowBytes, lines, planeBytes, pixels, objectKind);
    }
    int EmptyBands(SorterDC& dc) override { return RAS_PrevDJZEMPTYBANDS(dc); }
    int BlankBands(SorterDC& dc) override { return SendBlankBand(dc); }
    int StoredBand(SorterDC& dc) override { return SendStoredBand(dc); }
    int PageEnd(SorterDC& dc) override { return sendPLPageEnd(dc); }
};

}  // namespace

BandOutput& BandOutputOf(SorterDC& dc)
{
    // Built once, on the first call, and kept until the program exits, so callers may hold the
    // reference but must not delete it.
    static PrinterOutput printer;
    return dc.pBandOutput ? *dc.pBandOutput : printer;
}

void TapBand(SorterDC& dc, uint32_t lines)
{
    // An empty band buffer skips the tap, so a tap is not handed a band without pixels.
    if (dc.pfnBandTap && !dc.rgbBand.empty()) dc.pfnBandTap(dc.pBandTapUser, dc.wCurBandNo, lines, dc.rgbBand.data());
}

}  // namespace render
