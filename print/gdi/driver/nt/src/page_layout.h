// Page layout on the sheet: where each logical page of an N-up sheet or a booklet half falls, the frame
// around N-up pages, the poster enlargement of the page set-up and the move of a running job to a new
// device instance at a reset.
#pragma once

#include <optional>

#include "pdev.h"

namespace driver {

// The grid of an N-up sheet and the cell the current logical page takes in it.
struct SheetCell {
    int columns;
    int rows;
    int column;
    int row;
};

// The cell of the current logical page, or none for one page per sheet, booklets and values of pages
// per sheet the settings do not admit.
std::optional<SheetCell> sheetCell(const PDEV& pdev);

// Sets lPageOrgX and lPageOrgY for the current logical page (wLogicalPage already counts it).
void AdjPageOrigin(PDEV* pdev);

// Records the 4-pixel frame around the current logical page's cell; nothing for one page per sheet.
void DLCMF_DrawPageBorder(PDEV* pdev);

// Step 4 of the page set-up: enlarges the sheet form for the poster layouts 12, 22, 33 and 44 and
// scales the page form to match. Forms in 600-dpi units.
void EnlargeForPoster(WORD layoutCode, FormMetrics* sheet, FormMetrics* page);

// Moves the run-time state of a job from the old instance to the new one at a reset of the device
// context. 1, or 0 when either instance is missing or the old orientation is not 1 or 2.
int DLCMF_ResetTransfer(PDEV* newPdev, PDEV* oldPdev);

}  // namespace driver
