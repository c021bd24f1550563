// The computer's current wireless network and its band, as the WLAN service reports them.
#include <algorithm>

#include "base/debug.h"
#include "base/format.h"
#include "base/text.h"
#include "device/device_table.h"
#include "uicontrols/utf8_check.h"
#include "wizard/wifi.h"
#include "wlan_binding.h"

namespace {

using ps::setup::wifi::wlan;

void debugW(const std::u16string& text) { OutputDebugStringW(text.c_str()); }

// Returns null for a state without a text, and the caller then logs its number.
const char* stateText(DWORD state)
{
    switch (state) {
    case wlan_interface_state_not_ready: return "Not ready\n";
    case wlan_interface_state_connected: return "Connected\n";
    case wlan_interface_state_ad_hoc_network_formed: return "First node in a ad hoc network\n";
    case wlan_interface_state_disconnecting: return "Disconnecting\n";
    case wlan_interface_state_disconnected: return "Not connected\n";
    case wlan_interface_state_associating: return "Attempting to associate with a network\n";
    case wlan_interface_state_discovering: return "Auto configuration is discovering settings for the network\n";
    case wlan_interface_state_authenticating: return "In process of authenticating\n";
    default: return nullptr;
    }
}

// An SSID is counted bytes without a terminator, so the length is taken from the structure and
// capped at the array's 32 bytes.
std::string ssidBytes(const DOT11_SSID& ssid)
{
    return std::string(reinterpret_cast<const char*>(ssid.ucSSID), std::min<ULONG>(ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH));
}

// The band of the connected network from the first access point that carries its name.
void readBand(HANDLE client, const GUID& interfaceGuid, const std::u16string& connected, float& frequency)
{
    // The function pointer may be absent, in which case the frequency stays as the caller left it.
    if (!wlan().bssList) {
        OutputDebugStringA("bss, g_pWlanGetNetworkBssList is NULL");
        return;
    }
    PWLAN_BSS_LIST list = nullptr;
    DWORD result = wlan().bssList(client, &interfaceGuid, nullptr, dot11_BSS_type_any, FALSE, nullptr, &list);
    if (result == ERROR_NOT_SUPPORTED) {
        OutputDebugStringA("bss, ERROR_NOT_SUPPORTED.");
        return;
    }
    if (result != ERROR_SUCCESS) {
        OutputDebugStringA(ps::format("WLAN: Unable to get BSS list using WlanGetNetworkBssList (return code: %ld)\n", result).c_str());
        return;
    }
    for (DWORD k = 0; k < list->dwNumberOfItems; ++k) {
        const WLAN_BSS_ENTRY& entry = list->wlanBssEntries[k];
        std::string name = ssidBytes(entry.dot11Ssid);
        OutputDebugStringA(ps::format("bss, name_utf8 = %s.", name.c_str()).c_str());
        // Other networks in range are listed as well, so entries are skipped until a name agrees
        // in its first 33 characters.
        if (ps::to_utf16(name).substr(0, 33) != connected.substr(0, 33)) {
            OutputDebugStringA("continue");
            continue;
        }
        ULONG centre = entry.ulChCenterFrequency;
        // The centre frequency is in kHz: 2437000 gives 2.4 and 5180000 gives 5.0. A value between
        // the two ranges leaves the frequency unchanged.
        if (centre >= 2400000 && centre <= 2499999) frequency = 2.4f;
        else if (centre >= 5000000) frequency = 5.0f;
        OutputDebugStringA(ps::format("bss, m_Frequence = %f", static_cast<double>(frequency)).c_str());
        // One match is enough; further access points of the same name are not examined.
        break;
    }
    wlan().freeMemory(list);
}

}  // namespace

// Walks the wireless interfaces and fills in the name and band of the connected network. Both
// outputs are reset first, so an early return leaves an empty name and 0. The loop does not stop
// at a connected interface, so a later one can overwrite the result of an earlier one.
void VazuRudadov::CurrentConnect(std::u16string& name, float& frequency, const std::function<void()>& noInterface)
{
    frequency = 0;
    name.clear();
    if (!ps::setup::wifi::bindWlan()) return;

    DWORD version = 0;
    HANDLE client = nullptr;
    if (DWORD result = wlan().open(2, nullptr, &version, &client); result != ERROR_SUCCESS) {
        OutputDebugStringA(ps::format("WlanOpenHandle failed with error: %u\n", result).c_str());
        return;
    }
    PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
    if (DWORD result = wlan().enumInterfaces(client, nullptr, &interfaces); result != ERROR_SUCCESS) {
        OutputDebugStringA(ps::format("WlanEnumInterfaces failed with error: %u\n", result).c_str());
        // From here on the client handle is open, so leaving early has to close it.
        wlan().close(client, nullptr);
        return;
    }
    // There is no return here: the loop below simply has no rounds, and the list and the handle
    // are released at the end as usual.
    if (interfaces->dwNumberOfItems == 0) {
        if (noInterface) noInterface();
        OutputDebugStringA("PC does not have wlan interface.");
    }

    for (DWORD i = 0; i < interfaces->dwNumberOfItems; ++i) {
        const WLAN_INTERFACE_INFO& info = interfaces->InterfaceInfo[i];
        debugW(ps::format(u"  InterfaceGUID[%d]:\t %ws\n", static_cast<int>(i), ps::device::guidText(info.InterfaceGuid).c_str()));
        debugW(ps::format(u"  Interface Description[%d]: %ws\n", static_cast<int>(i), info.strInterfaceDescription));
        OutputDebugStringA(ps::format("  Interface State[%d]:\t ", static_cast<int>(i)).c_str());
        if (const char* state = stateText(info.isState)) OutputDebugStringA(state);
        else OutputDebugStringA(ps::format("Unknown state %ld\n", static_cast<LONG>(info.isState)).c_str());

        PWLAN_AVAILABLE_NETWORK_LIST networks = nullptr;
        if (DWORD result = wlan().availableNetworks(client, &info.InterfaceGuid, 0, nullptr, &networks); result != ERROR_SUCCESS) {
            OutputDebugStringA(ps::format("WlanGetAvailableNetworkList failed with error: %u\n", result).c_str());
            // Leaves the interface loop but still reaches the clean-up after it; names found on
            // earlier interfaces are kept.
            break;
        }
        for (DWORD j = 0; j < networks->dwNumberOfItems; ++j) {
            const WLAN_AVAILABLE_NETWORK& network = networks->Network[j];
            debugW(ps::format(u"Profile name[%u]: %ws\n", static_cast<unsigned>(j), network.strProfileName));
            // The list holds networks that are merely in range too; only an entry flagged as
            // connected goes further.
            if (!(network.dwFlags & WLAN_AVAILABLE_NETWORK_CONNECTED)) continue;
            // The profile name is the fallback, for an SSID whose bytes are not valid UTF-8.
            name = ps::wview(network.strProfileName);
            OutputDebugStringA("- Currently connected pBssEntry->strProfileName");
            std::string ssid = ssidBytes(network.dot11Ssid);
            const char* fault = nullptr;
            IsValidUtf8(reinterpret_cast<const unsigned char*>(ssid.data()), static_cast<int>(ssid.size()), &fault, nullptr);
            // No fault position means that the SSID can be converted, and it then replaces the
            // profile name, because readBand compares against SSIDs.
            if (!fault) {
                name = ps::to_utf16(ssid).substr(0, 32);
                OutputDebugStringA("- SSID Name");
                OutputDebugStringA("- strProfileName Name");
            }
            // Must run while name still holds the SSID, since the connection query below may
            // replace or clear it.
            readBand(client, info.InterfaceGuid, name, frequency);
        }
        wlan().freeMemory(networks);

        // The current connection is asked for only on a connected interface; others keep what the
        // network list gave.
        if (info.isState != wlan_interface_state_connected) continue;
        DWORD size = 0;
        PVOID data = nullptr;
        WLAN_OPCODE_VALUE_TYPE type = 0;
        if (DWORD result = wlan().queryInterface(client, &info.InterfaceGuid, wlan_intf_opcode_current_connection, nullptr,
                                                 &size, &data, &type);
            result != ERROR_SUCCESS) {
            OutputDebugStringA(ps::format("WlanQueryInterface failed with error: %u\n", result).c_str());
            continue;
        }
        const auto* connection = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data);
        OutputDebugStringA(ps::format("VazuRudadov::CurrentConnect state = %d", static_cast<int>(connection->isState)).c_str());
        OutputDebugStringA(ps::format("VazuRudadov::CurrentConnect Mode = %d", static_cast<int>(connection->wlanConnectionMode)).c_str());
        DWORD mode = connection->wlanConnectionMode;
        if (mode == wlan_connection_mode_discovery_secure || mode == wlan_connection_mode_discovery_unsecure ||
            mode == wlan_connection_mode_invalid) {
            // Joined without a stored profile: there is no key to read, so the user types the network.
            name.clear();
            OutputDebugStringA("VazuRudadov::CurrentConnect not have password, need input password manual");
        } else {
            OutputDebugStringA("Profile name used: ");
            OutputDebugStringW(connection->strProfileName);
            // The profile name wins in the end: with profile "Home 2" and SSID "Home", the band
            // was looked up under "Home" but the caller receives "Home 2". The SSID is used only
            // if the profile name is empty.
            name = ps::wview(connection->strProfileName);
            std::string ssid = ssidBytes(connection->wlanAssociationAttributes.dot11Ssid);
            if (name.empty() && !ssid.empty()) name = ps::to_utf16(ssid).substr(0, 255);
        }
        // The connection pointer refers to this block, so it is released only after the last read
        // from it.
        wlan().freeMemory(data);
    }
    // The info references in the loop point into this list, so it has to last until the loop is
    // over.
    wlan().freeMemory(interfaces);
    wlan().close(client, nullptr);
}
