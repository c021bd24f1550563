// The frame every drawing entry point runs: log lines, the device-instance check, the abort check and the
// stress-tool short cut.
#pragma once

#include "base/types.h"
#include "ddi/objects.h"

namespace driver {

struct PDEV;

// The device instance to draw on, or null when the call is finished: result then holds FALSE for an
// invalid instance, TRUE for an aborted job or the stress tool.
PDEV* enterDrawing(const char* name, SURFOBJ* pso, BOOL& result);

// The same for the transfer hooks, which also flush what earlier calls left pending before they record,
// and DrvCopyBits, which takes the stress short cut and the flush before the abort check.
PDEV* enterTransfer(const char* name, SURFOBJ* pso, BOOL& result, bool stressFirst = false);

}  // namespace driver
