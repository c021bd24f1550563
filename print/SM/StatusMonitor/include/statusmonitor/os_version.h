// The Windows version as one code, for the choices that depend on it.
#pragma once

#include "base/types.h"

// 1 Win32s; 2, 3, 4 Windows 95, 98, Me; 5 NT 4 or older; 6 2000; 7 XP; 14 XP x64, 12 Server 2003 R2,
// 8 Server 2003; 9/10 Vista/Server 2008; 11/13 7/Server 2008 R2; 15/16 8/Server 2012; 0 anything else.
// FALSE (code 0) when the version cannot be read.
BOOL GetOsVersionKind(int& code);

// Lets `message` reach this process's windows from lower-integrity senders where the system has
// "ChangeWindowMessageFilter" in "user32.dll"; a missing library or function is ignored.
void AllowMessageFromLowerIntegrity(UINT message);
