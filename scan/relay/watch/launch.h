// Starting the push-scan manager for one button event.
#pragma once

#include <cstddef>

#include "base/types.h"

namespace relaywatch {

// LaunchAPP: finds the manager beside the monitor's family (the sibling finder on `iniPath`) and starts
// it with "-PUSH_PARAM <device> <characters> ". 1 started, 0 not. When `process` is given it receives
// the started process's handle for the caller to wait on and close; otherwise the handle is closed.
int LaunchAPP(const BYTE* event, size_t count, LPCWSTR devicePath, LPCWSTR iniPath, HANDLE* process = nullptr);

}  // namespace relaywatch
