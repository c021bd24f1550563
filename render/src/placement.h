// Where a page's blocks go in the ring and in which order; the duplex operations around it.
#pragma once

#include <cstdint>

struct SorterDC;

namespace render {

// Sets dwStartPosition and lpbSequence for the current page. Returns 1.
int BuildBandOrder(SorterDC& dc);

// Whether the current band (wCurBandNo) is the last one sent for the page.
bool IsLastBand(const SorterDC& dc);

// Duplex operations: blank back sides, the paper check and the held pages of manual duplex.
int SendBlankBackPage(SorterDC& dc);
int CheckDuplexPaper(SorterDC& dc);
int SaveManualDuplexPage(SorterDC& dc);
int SendManualDuplexPages(SorterDC& dc);
int ManualDuplexCheckShareMem(SorterDC& dc, uint32_t count);
// Deletes the held page files, numbers 1 to the held-page count.
void DeletePageFiles(SorterDC& dc);

}  // namespace render
