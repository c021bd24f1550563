// Registering a program to be started again after an update restarts the machine.
#pragma once

#include "base/types.h"

inline constexpr DWORD RESTART_MAX_CMD_LINE = 1024;

extern "C" {
// Records "RegisterApplicationRestart: <command line> <flags>" in the debug sink; E_INVALIDARG for a
// command line of RESTART_MAX_CMD_LINE characters or more.
HRESULT RegisterApplicationRestart(LPCWSTR commandLine, DWORD flags);
}
