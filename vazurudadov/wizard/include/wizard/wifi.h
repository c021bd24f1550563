// The computer's own Wi-Fi: the network it is connected to and its band, and a stored profile's XML and
// key, read from the system's WLAN service through "wlanapi.dll" bound by name at run time.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The binding is process-wide and unguarded: the pages call these one after another, never at the same
// time from two threads (GetWifiProfileXml unloads the library).
class VazuRudadov {
public:
    // The name of the wireless network the computer is connected to, or empty. `frequency` (the main
    // window's m_fWifiFrequency) becomes 2.4 or 5.0 from the connected network's access point, else 0.
    // `noInterface` runs when the computer has no WLAN interface at all (the one-key page clears its
    // wireless-adapter flag there).
    static void CurrentConnect(std::u16string& name, float& frequency, const std::function<void()>& noInterface = {});
};

namespace ps::setup {

// The stored profile's XML with its key in plain form ("&amp;" read back as "&"), or empty. The
// library is unloaded afterwards; the next call binds it again.
std::u16string GetWifiProfileXml(std::u16string_view profileName);

// 1 when the profile XML marks its key protected (no key is read, `key` empty); else 0 with the
// key material (possibly empty) in `key`.
int GetWifiKey(std::u16string_view profileXml, std::u16string& key);

}  // namespace ps::setup
