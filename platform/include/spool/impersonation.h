// The spooler library's impersonation pair (spoolss.dll), which a driver's UI module binds by name to
// act as the spooler itself for a moment. There are no separate identities here: both calls are
// recorded in the debug output and change nothing, so what is written in between is written under the
// calling user's name.
#pragma once

#include "base/types.h"

extern "C" {
// A token standing for the client's identity (never null).
HANDLE RevertToPrinterSelf();
// TRUE for the token RevertToPrinterSelf gave; FALSE with ERROR_INVALID_HANDLE for any other.
BOOL ImpersonatePrinterClient(HANDLE token);
}
