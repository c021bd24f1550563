// The two-page property sheet (pages 201 and 202) whose pages report what the sheet tells them.
#pragma once

#include "base/types.h"

namespace uidemo {

// Runs the sheet modally; PropertySheetW's answer.
INT_PTR runSettingsSheet(HWND owner);

}  // namespace uidemo
