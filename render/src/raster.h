// What the job side needs of the band rasteriser: rendering a page into band blocks, the job and
// band buffers.
#pragma once

#include <cstdint>

struct SorterDC;

namespace render {

// Renders the current page: every band block filled through the band writers, the page end
// appended. 1 when done, 0 when the page could not be rendered or a block not allocated.
int Sorter_Raster(SorterDC& dc, int reserved);

// The single-thread band loop: interprets the page's meta commands from the current cursor and
// band, ending at most `bandEnds` bands. 1 when the page was finished (also after a failing
// command), 0 when band output failed, the stream held no command, or a poster tile that was not
// the last one ended.
// A band thread's group: the loop stops at band `end`, bands it does not reach up to there are sent
// empty, and the page end is left to the thread that started the group.
struct BandGroup {
    uint32_t end;
    bool first;  // the page's first group: a stream without commands fails the page there
};
int GetBandsData(SorterDC& dc, uint32_t bandEnds, const BandGroup* group = nullptr);

// Sends the pending empty bands (those ending just before wCurBandNo) as coded empty planes.
int RAS_PrevDJZEMPTYBANDS(SorterDC& dc);

// Job buffers: 1, or 0 when a row buffer was not allocated (a missing coder work area still gives 1).
// They are freed with the context.
int AllocJobBuffers(SorterDC& dc);
// Band buffers of a page: 1 ready, 0 still in use or not allocated (the in-use bit stays set).
int AllocBandBuffers(SorterDC& dc);
// The band of 32-bit pixels back to white: 1, or -1 when the buffers are not in use.
int ClearBandBuffer(SorterDC& dc);
// Ends the page's use of the band buffers (they stay allocated): 1, or -1 when not in use.
int EndBandBuffers(SorterDC& dc);
// Frees every band buffer; the state word is left alone.
void FreeBandBuffers(SorterDC& dc);

struct BandBuffers;
// Moves a kept set into a context that holds no band buffers, leaving the set empty. What the
// context's drawn area says of the band of pixels holds: nothing drawn when the set was kept white
// for a band as large, anything otherwise.
void TakeBandBuffers(SorterDC& dc, BandBuffers& kept);
// Whitens what the context drew into its band of pixels and moves its band buffers into `kept`.
void KeepBandBuffers(SorterDC& dc, BandBuffers& kept);
// Whitens the band of pixels where its drawn area says it may not be white: 1, or -1 when the
// buffers are not in use.
int WhitenBandBuffer(SorterDC& dc);

// Row bytes of one ink plane at the job's bits per pixel, rows padded to 32 bits.
uint32_t PlaneRowBytes(const SorterDC& dc);

}  // namespace render
