// The WLAN API bound by name, so the wizard also runs where the system has no WLAN service.
#include "wlan_binding.h"

#include "base/debug.h"

namespace ps::setup::wifi {

namespace {

WlanBinding g_binding;

template <class F>
void bindOne(F& function, const char* name)
{
    function = reinterpret_cast<F>(GetProcAddress(g_binding.library, name));
}

}  // namespace

bool bindWlan()
{
    if (g_binding.library) return true;
    HMODULE library = LoadLibraryW(u"wlanapi.dll");
    if (!library) {
        OutputDebugStringA("LoadLibrary(wlanapi.dll) = NULL");
        return false;
    }
    g_binding.library = library;
    bindOne(g_binding.open, "WlanOpenHandle");
    bindOne(g_binding.close, "WlanCloseHandle");
    bindOne(g_binding.freeMemory, "WlanFreeMemory");
    bindOne(g_binding.enumInterfaces, "WlanEnumInterfaces");
    bindOne(g_binding.getProfile, "WlanGetProfile");
    bindOne(g_binding.queryInterface, "WlanQueryInterface");
    bindOne(g_binding.availableNetworks, "WlanGetAvailableNetworkList");
    bindOne(g_binding.bssList, "WlanGetNetworkBssList");
    // Every function but the access-point list is called unconditionally, so each of them must be there.
    if (!g_binding.open || !g_binding.close || !g_binding.freeMemory || !g_binding.enumInterfaces || !g_binding.getProfile ||
        !g_binding.queryInterface || !g_binding.availableNetworks) {
        OutputDebugStringA("GetProcAddress(g_hWlanDll, WlanOpenHandle) = NULL");
        unbindWlan();
        return false;
    }
    return true;
}

const WlanBinding& wlan() { return g_binding; }

void unbindWlan()
{
    if (g_binding.library) FreeLibrary(g_binding.library);
    g_binding = WlanBinding{};
}

}  // namespace ps::setup::wifi
