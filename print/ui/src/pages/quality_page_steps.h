// The quality page's handlers, shared by its state file and its dialog procedure.
#pragma once

#include "driverui/quality_page.h"

namespace driverui {

void InitColourAdjust(QualityPageState* state, const OEMDEV& oem);
void OnDensityModeChange(QualityPageState* state, UiContext* ctx);
void OnTonerSavingChange(QualityPageState* state, UiContext* ctx);
// Monochrome (1463) or black text (1464) clicked.
void OnColourRestriction(QualityPageState* state, UiContext* ctx, int id);
void OnColourPickClick(QualityPageState* state, UiContext* ctx);
void OnColourModeChange(QualityPageState* state, UiContext* ctx);
void OnHiddenListChange(QualityPageState* state, UiContext* ctx);
void OnDensityLevelScroll(QualityPageState* state, UiContext* ctx, int code, int position);
void OnColourSliderScroll(QualityPageState* state, UiContext* ctx);
void ShowQualityValues(QualityPageState* state, const OEMDEV& oem);

}  // namespace driverui
