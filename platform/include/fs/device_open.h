// Hook through which a device area claims CreateFileW names of devices ("\\?\usb#..." and "\\.\...").
#pragma once

#include <string_view>

#include "base/types.h"

namespace ps::fs {

// Returns true when the name is the device area's, with `result` the open handle or
// INVALID_HANDLE_VALUE and the last error set; false leaves the name to the file system. `flags` are
// CreateFileW's flags and attributes (FILE_FLAG_OVERLAPPED among them).
using DeviceOpener = bool (*)(std::u16string_view name, DWORD access, DWORD disposition, DWORD flags, HANDLE& result);

// One opener per process; the device area installs it when it is loaded.
void setDeviceOpener(DeviceOpener opener);

}  // namespace ps::fs
