// The WLAN API bound by name: loaded on first use, unloaded after a profile read.
#pragma once

#include "module/library.h"
#include "base/errors.h"
#include "wlan/wlanapi.h"

namespace ps::setup::wifi {

struct WlanBinding {
    HMODULE library = nullptr;
    decltype(&::WlanOpenHandle) open = nullptr;
    decltype(&::WlanCloseHandle) close = nullptr;
    decltype(&::WlanFreeMemory) freeMemory = nullptr;
    decltype(&::WlanEnumInterfaces) enumInterfaces = nullptr;
    decltype(&::WlanGetProfile) getProfile = nullptr;
    decltype(&::WlanQueryInterface) queryInterface = nullptr;
    decltype(&::WlanGetAvailableNetworkList) availableNetworks = nullptr;
    decltype(&::WlanGetNetworkBssList) bssList = nullptr;  // may be missing
};

// The process-wide binding, bound now if it is not yet (false, with its debug text, when the library
// or a function it cannot do without is missing).
bool bindWlan();
const WlanBinding& wlan();
// Unloads the library and clears the binding.
void unbindWlan();

}  // namespace ps::setup::wifi
