// Stopping a service with its active dependents and starting it again, for the moments when the still
// image service must let go of the scanners' device files.
#pragma once

#include "base/types.h"

namespace common {

// Stops the dependents first, then the service, within one budget of 3,000 ms counted from the call;
// what has not stopped by then is left in its state. Every step's failure is logged. Answers FALSE.
BOOL StopAService(LPCWSTR serviceName);

// Starts the service and waits while it is starting, polling every tenth of its wait hint (1,000 to
// 10,000 ms) until its check point stops advancing for longer than the hint. Answers whether it runs.
BOOL StartAService(LPCWSTR serviceName);

}  // namespace common
