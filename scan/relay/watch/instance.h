// The monitor's one instance per File Prefix: the owned mutex "Local\<prefix>_SCANMONITOR".
#pragma once

#include "base/types.h"

namespace relaywatch {

// Creates the mutex owned (logging "mutex name: %s" and "hMutex is %p, the last error is %d"). False
// when it was created and already existed: another monitor of the family runs, and the handle is
// closed. Otherwise `mutex` holds the handle for the process's life (null when it could not be made).
bool ClaimInstance(LPCWSTR iniPath, HANDLE* mutex);

}  // namespace relaywatch
