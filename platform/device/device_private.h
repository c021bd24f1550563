// Inside the device area: what the set enumeration and the device files share.
#pragma once

#include "base/types.h"

namespace ps::device {

// The error a test asked SetupDiEnumDeviceInterfaces to give at this index, or 0.
DWORD injectedEnumError(DWORD index);

}  // namespace ps::device
