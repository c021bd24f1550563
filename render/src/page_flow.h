// The flow of one page and of the job end inside Sorter_PaintAPage.
#pragma once

#include <cstdint>

struct SorterDC;

namespace render {

int PaintPage(SorterDC& dc, const uint8_t* pageInfo);
// Paints a whole page message (head, information, blocks); refused when its blocks run past it.
int PaintWholePage(SorterDC& dc, const uint8_t* message, uint32_t length);
int LoadPageInfo(SorterDC& dc, const uint8_t* pageInfo);
int InitMetaBlocks(SorterDC& dc, const uint8_t* pageInfo);
int SetupPageColor(SorterDC& dc);
int SetPageDataPointers(SorterDC& dc, const uint8_t* pageInfo);
int DecidePageRotation(SorterDC& dc);
// Copies the page's band index and leaves the command cursor at the first command; 0 when the
// block is too short or its band count is not the page's.
int LoadBandIndex(SorterDC& dc);
// Sets the poster tile geometry of the current page (layout codes 12, 22, 33, 44).
void SetPosterTile(SorterDC& dc);

// The page-information length a page message needs for its blocks, from the page head.
uint32_t PageBlocksLength(const uint8_t* pageInfo);

}  // namespace render
