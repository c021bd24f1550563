// The driver module's process-wide state: its own module handle, recorded at attach.
#pragma once

#include "base/types.h"

namespace driver {

// The handle the loader gave at attach, else (loaded by the engine straight from its file) a non-null
// token for the module; recordedHandle() is only the first.
HMODULE moduleHandle();
HMODULE recordedHandle();
void setModuleHandle(HMODULE module);

}  // namespace driver
