// The manager's restart registration: made only on the systems whose restart manager it was written for.
#pragma once

#include "base/types.h"

namespace scanrelay {

// Whether a system of this version gets the registration: major 6 or more, minor 0, build 6000 or more.
bool RestartRegistrationWanted(DWORD major, DWORD minor, DWORD build);

// Looks "RegisterApplicationRestart" up by name in "KERNEL32.DLL" and registers "/RESTART" without flags
// when the system's version wants it; true when the registration was made.
bool RegisterForRestart();

}  // namespace scanrelay
