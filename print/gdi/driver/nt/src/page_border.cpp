// The frame around each page of an N-up sheet: four 4-pixel bars recorded as rectangles.
#include <algorithm>

#include "display_list.h"
#include "page_layout.h"

namespace driver {

void DLCMF_DrawPageBorder(PDEV* pdev)
{
    const std::optional<SheetCell> cell = sheetCell(*pdev);
    if (!cell)
        return;
    const LONG Sw = pdev->SheetForm.wPrintWidth, Sh = pdev->SheetForm.wPrintHeight;
    LONG x0 = 0, x1 = Sw - 4, y0 = 0, y1 = Sh - 4;
    if (cell->columns > 1) {
        x0 = (Sw * cell->column) / cell->columns;
        x1 = (Sw * (cell->column + 1)) / cell->columns - 2;
    }
    if (cell->rows > 1) {
        y0 = (Sh * cell->row) / cell->rows;
        y1 = (Sh * (cell->row + 1)) / cell->rows - 2;
    }
    const LONG left = std::max<LONG>(x0 - 2, 0), top = std::max<LONG>(y0 - 2, 0);
    const LONG right = std::min(x1, Sw - 4), bottom = std::min(y1, Sh - 4);
    // Copy pen in black: the frame is 4 pixels wide and straddles the gap between cells.
    const BYTE copyPen[4] = {13, 0, 0, 0};
    GX_PutRectangle(pdev, 0, copyPen, left, top, right - left + 4, 4);
    GX_PutRectangle(pdev, 0, copyPen, left, bottom, right - left + 4, 4);
    GX_PutRectangle(pdev, 0, copyPen, left, top, 4, bottom - top + 4);
    GX_PutRectangle(pdev, 0, copyPen, right, top, 4, bottom - top + 4);
}

}  // namespace driver
