// Inside the device area: what the set enumeration and the device files share.
#pragma once

#include <string_view>

#include "base/types.h"

namespace ps::device {

// The error a test asked SetupDiEnumDeviceInterfaces to give at this index, or 0.
DWORD injectedEnumError(DWORD index);

// CreateFileW of a usbscan name ("\\.\UsbscanN" or "\\.\UsbscanN\P"): the handle, or INVALID_HANDLE_VALUE
// with the last error (ERROR_FILE_NOT_FOUND when no such device is plugged in and served).
HANDLE openUsbscan(std::u16string_view name, DWORD disposition);

}  // namespace ps::device
