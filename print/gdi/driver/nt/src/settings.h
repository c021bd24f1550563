// The settings intake: the driver's defaults, the check and take-over of a caller's settings record, the
// paper forms and the page set-up that turns the settings into the device instance's page geometry.
#pragma once

#include "base/types.h"
#include "pdev.h"

namespace driver {

int DrvDefaultSettings(Enviro* env, const WCHAR* deviceName);
// Checks and repairs the caller's record in place (within its own size) and takes its settings over.
void DrvTakeCallerSettings(DEVMODEW* caller, DrvPrivate* priv);
int FillPsDevData(Enviro* env, DEVMODEW* caller);

int DrvGetFormMetrics(PDEV* pdev, DWORD paperSize, FormMetrics* form);
int IsLongEdgePaper(const PDEV* pdev);
void DrvPageSetup(PDEV* pdev, const Enviro* settings);

// A form measure outside 16 bits (from a damaged record or an enlargement) is held at the nearest end,
// never wrapped.
inline WORD clampMeasure(double v) { return !(v > 0) ? 0 : v >= 65535 ? 65535 : static_cast<WORD>(v); }

void ScaleFormMetrics(FormMetrics* form, int percent);
void ScaleFormForNup(FormMetrics* form, int pagesPerSheet, int dmScale, int orientation);
void FitFormToSheet(FormMetrics* form, const FormMetrics* sheet, bool exchange);
void FitFormToHalfSheet(FormMetrics* form, const FormMetrics* sheet, bool exchange, int orientation);

// The private scale in per cent: wScale when scaling is on, else 100.
int privateScalePercent(const Enviro& env);

}  // namespace driver
