// The band-end seam: where the band loop hands finished and empty bands, and the page end, to the
// printer stream; and the band tap that sees every drawn band before it is converted.
#pragma once

#include <cstdint>

struct SorterDC;

namespace render {

// What the band loop calls at band and page ends. The printer's own output (the default, when the
// job context names none) runs the band end processing and the stream writers; tests and tools put
// a recorder in its place through SorterDC::pBandOutput.
//
// Empty bands: the pending-empty-bands counter (SorterDC::dwPendingWhiteBands) counts the bands
// that end just before wCurBandNo, as SendBlankBand and the blank back page count them; a caller
// that sends band b alone sets wCurBandNo = b + 1 and the counter to 1.
class BandOutput {
public:
    virtual ~BandOutput() = default;
    // The current band (wCurBandNo) is drawn: convert, code and send it. 1, or 0 when band output failed.
    virtual int BandEnd(SorterDC& dc, uint32_t rowBytes, uint32_t lines, uint32_t planeBytes, uint32_t pixels,
                        uint16_t objectKind) = 0;
    // The pending empty bands, coded as empty planes (RAS_PrevDJZEMPTYBANDS). 1, or 0 on failure.
    virtual int EmptyBands(SorterDC& dc) = 0;
    // The pending empty bands as run-length white rows (SendBlankBand, CompressMode 1).
    virtual int BlankBands(SorterDC& dc) = 0;
    // The current band from the page band store (manual duplex, even pages).
    virtual int StoredBand(SorterDC& dc) = 0;
    // The page end records (and, on poster pages, the tile's end).
    virtual int PageEnd(SorterDC& dc) = 0;
};

// The output the job context names, else the printer's own.
BandOutput& BandOutputOf(SorterDC& dc);

// Band tap: called first by band end with the band number, its lines and the W x H band of 32-bit
// pixels as drawn, before anything converts it. Unset in normal runs.
using BandTap = void (*)(void* user, uint32_t band, uint32_t lines, const uint8_t* rgbBand);

// Calls the job context's tap, if any, for the current band.
void TapBand(SorterDC& dc, uint32_t lines);

// Band end processing of the printer's own output (band end issue: the conversion and coders).
int RAS_BANDEND(SorterDC& dc, uint32_t rowBytes, uint32_t lines, uint32_t planeBytes, uint32_t pixels,
                uint16_t objectKind);

}  // namespace render
