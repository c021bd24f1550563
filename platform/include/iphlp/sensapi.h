// System Event Notification: whether the PC has a network, as the built-in "sensapi.dll" answers it.
#pragma once

#include "base/types.h"

inline constexpr DWORD NETWORK_ALIVE_LAN = 0x00000001;
inline constexpr DWORD NETWORK_ALIVE_WAN = 0x00000002;

extern "C" {
// TRUE (with NETWORK_ALIVE_LAN in *flags) when an interface of the process's network namespace that is
// up holds an address other than 127.0.0.1 and ::1; FALSE with the last error 0 when none does.
BOOL IsNetworkAlive(LPDWORD flags);
}
