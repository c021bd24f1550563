// Parses arbitrary bytes as a WLAN settings file; every machine it accepts fits the platform's records.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wlan/wlanapi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A machine has a few interfaces and profiles; 64 KB is far more than any settings file.
    if (size > 64 * 1024) return 0;
    auto machine = ps::wlan::parseMachine(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!machine) return 0;
    for (const auto& i : machine->interfaces) {
        if (i.description.size() >= WLAN_MAX_NAME_LENGTH) std::abort();
        for (const auto& n : i.networks)
            if (n.ssid.size() > DOT11_SSID_MAX_LENGTH || n.profile.size() >= WLAN_MAX_NAME_LENGTH) std::abort();
        for (const auto& p : i.accessPoints)
            if (p.ssid.size() > DOT11_SSID_MAX_LENGTH) std::abort();
    }
    for (const auto& [name, xml] : machine->profiles)
        if (name.size() >= WLAN_MAX_NAME_LENGTH) std::abort();
    return 0;
}
