// CommitDevMode: every page's and the sheets' way of committing the edited settings.
#pragma once

#include "base/types.h"
#include "driverui/ui_context.h"

namespace driverui {

// Syncs the option model, takes the booklet duplex into the private part, marks the context committed,
// answers the page's PSN_APPLY (with a page window) and, for a document sheet asked to update or copy,
// writes the output record and reports CPSUI_OK. FALSE without a context, or when the output record
// was asked for and could not be written.
BOOL CommitDevMode(HWND page, UiContext* ctx);

}  // namespace driverui
