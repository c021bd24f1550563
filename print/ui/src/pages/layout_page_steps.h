// The layout page's handlers, shared by its state file and its dialog procedure.
#pragma once

#include "driverui/layout_page.h"

namespace driverui {

void InitLayoutPage(LayoutPageState* state, HWND page);
void OnNupChange(LayoutPageState* state);
void OnPageOrderChange(LayoutPageState* state);
void OnPageBorderChange(LayoutPageState* state);
void OnPosterTypeChange(LayoutPageState* state);
// Crop marks and zero margin: the named field follows its box.
void OnCheckBox(LayoutPageState* state, int id, const char* name);
// Landscape (2) or portrait (1).
void OnOrientation(LayoutPageState* state, SHORT orientation);
void OnScaleEdited(LayoutPageState* state);
void OnScaleCommitted(LayoutPageState* state);
void ResetLayoutDefaults(HWND page);

}  // namespace driverui
