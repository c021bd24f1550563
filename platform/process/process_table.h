// Inside the process area: TerminateProcess on a handle that OpenProcess gave.
#pragma once

#include "base/types.h"

namespace ps::process {

// Ends the process behind an OpenProcess handle when the table still lists that same process (else
// false, ERROR_ACCESS_DENIED). `wasListed` says whether the handle was one of OpenProcess's at all.
bool terminateOpened(HANDLE handle, bool& wasListed);

}  // namespace ps::process
