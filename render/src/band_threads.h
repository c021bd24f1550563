// Band threads: a page's bands split into contiguous groups, each rendered on a private copy of the job context.
#pragma once

#include <cstdint>
#include <vector>

#include "base/types.h"

struct SorterDC;

namespace render {

struct BandBuffers;

// The processors the platform reports, 1 when it reports none.
int GetProcessorCount();

// First band of each group when n threads share N bands: the first N mod n groups take one band more.
std::vector<uint32_t> BandGroupStarts(uint32_t bands, uint32_t threads);

// What one band thread is handed: where its commands start, its group, and its copy of the context.
struct BandThreadParam {
    const uint8_t* commands = nullptr;
    uint32_t cursor = 0, end = 0;
    uint32_t index = 0;
    uint32_t bands = 0;
    SorterDC* copy = nullptr;
    BandBuffers* kept = nullptr;  // the job's band buffers for this thread, taken and given back
    uint32_t result = 0;
};

// Whether Sorter_Raster hands the loaded page to band threads. Posters and manual duplex keep state
// from band to band; they, and OpenMultiThread 0, render on the caller's thread. A recording band
// output (tests, tools) sees the calls in band order, so it keeps that thread too, and so does
// stored-page mode, whose bands share the bytes of the turned page stores.
bool RendersOnBandThreads(const SorterDC& dc);

// Renders the current page on band threads, waits for them, merges their band blocks and ends the
// page. 1 when every thread rendered its bands; 0 when a copy could not be made (no thread started)
// or a thread failed.
int CreateBandThreads(SorterDC& dc);

// The thread procedure: the interpreter loop over the copy's group. 1 (or the loop's result), 0
// when band output failed, 0xFFFFFFFF when its band buffers could not be had.
DWORD ThreadProcBands(void* param);

}  // namespace render
