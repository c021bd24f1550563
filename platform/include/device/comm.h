// Read and write time-outs of a device handle, as serial and USB printer handles have them.
#pragma once

#include "base/types.h"

// All in milliseconds. A read ends when `ReadIntervalTimeout` passes between two bytes (after the
// first), or when multiplier * bytes asked + constant passes in all; zero turns that limit off.
struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;
static_assert(sizeof(COMMTIMEOUTS) == 20);

namespace ps::device {

// A device handle whose time-outs were never set waits at most this long for a read, so a printer that
// stops answering never hangs its caller.
inline constexpr COMMTIMEOUTS kDefaultTimeouts{0, 0, 5'000, 0, 0};

}  // namespace ps::device

extern "C" {
// FALSE with ERROR_INVALID_HANDLE for a handle that is not a device's.
BOOL SetCommTimeouts(HANDLE device, LPCOMMTIMEOUTS timeouts);
BOOL GetCommTimeouts(HANDLE device, LPCOMMTIMEOUTS timeouts);
}
