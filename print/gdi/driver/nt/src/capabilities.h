// The capability records the engine reads at device creation: GDIINFO and DEVINFO.
#pragma once

#include "ddi/caps.h"
#include "pdev.h"

namespace driver {

void FillGdiInfo(PDEV* pdev, GDIINFO* gi);
// Fails (false) when the default palette cannot be made.
bool FillDevInfo(PDEV* pdev, DEVINFO* di);

}  // namespace driver
