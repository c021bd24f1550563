// The paper page's handlers, shared by its state file and its dialog procedure.
#pragma once

#include "driverui/paper_page.h"

namespace driverui {

void UpdateFeedOrient(PaperPageState* state, UiContext* ctx);
void OnPaperSizeChange(PaperPageState* state, UiContext* ctx);
void OnPaperSourceChange(PaperPageState* state, UiContext* ctx);
void OnFeedOrient(PaperPageState* state, UiContext* ctx, SHORT orient);
void OnPaperDefaults(PaperPageState* state, UiContext* ctx);
void OnPrintModeChange(PaperPageState* state, UiContext* ctx);

}  // namespace driverui
