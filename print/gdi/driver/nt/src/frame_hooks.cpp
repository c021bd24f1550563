// What the frame does at the seams of the drawing code until that code takes them over: nothing is
// pending, a sheet holds one page, there is no border and no glyph cache.
#include "dl_frame.h"
#include "pdev.h"

namespace driver {

void GX_FlushPixels(PDEV*) {}
void FlushScanline(PDEV*) {}
void GX_ResetPending(PDEV*) {}
void DLCMF_DrawPageBorder(PDEV*) {}
void GX_FreeGlyphCache(PDEV* pdev) { pdev->pGlyphCache = nullptr; }

// One page per sheet: the origin is the sheet's, turned with the page.
void AdjPageOrigin(PDEV* pdev)
{
    const FormMetrics& sheet = pdev->SheetForm;
    pdev->lPageOrgX = pdev->bAxesSwapped == 2 ? sheet.wPrintWidth : 0;
    pdev->lPageOrgY = pdev->bAxesSwapped == 1 ? sheet.wPrintHeight : 0;
}

}  // namespace driver
