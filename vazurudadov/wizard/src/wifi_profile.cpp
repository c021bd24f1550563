// A stored Wi-Fi profile's XML and the key in it. The XML holds the key in plain form, so neither is
// ever written to the debug output.
#include "base/debug.h"
#include "wizard/wifi.h"
#include "wlan_binding.h"

namespace ps::setup {

using wifi::wlan;

// Reads a stored Wi-Fi profile through the WLAN API and extracts the key from its XML.
// GetWifiProfileXml asks each interface for the named profile and returns the text, empty on
// failure; GetWifiKey then searches such text for its tags without a full XML parser. If several
// interfaces have the profile, the last one read wins.
std::u16string GetWifiProfileXml(std::u16string_view profileName)
{
    std::u16string xml;
    if (!wifi::bindWlan()) return xml;
    DWORD version = 0;
    HANDLE client = nullptr;
    if (wlan().open(2, nullptr, &version, &client) == ERROR_SUCCESS) {
        PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
        if (wlan().enumInterfaces(client, nullptr, &interfaces) == ERROR_SUCCESS) {
            const std::u16string name(profileName);
            for (DWORD i = 0; i < interfaces->dwNumberOfItems; ++i) {
                LPWSTR text = nullptr;
                // Set anew for each interface because getProfile also writes to the flags.
                DWORD flags = WLAN_PROFILE_GET_PLAINTEXT_KEY, access = 0;
                if (wlan().getProfile(client, &interfaces->InterfaceInfo[i].InterfaceGuid, name.c_str(), nullptr, &text,
                                      &flags, &access) != ERROR_SUCCESS)
                    continue;
                xml = text;
                // Resuming behind the new "&" decodes one level only: "&amp;amp;" ends as "&amp;".
                for (size_t at = xml.find(u"&amp;"); at != std::u16string::npos; at = xml.find(u"&amp;", at + 1))
                    xml.replace(at, 5, u"&");
                OutputDebugStringA("\r\n///////////// strProfileXml.Replace(&amp; , &);  ////////////\r\n");
                // The text belongs to the WLAN API and is freed once xml holds a copy.
                wlan().freeMemory(text);
            }
            wlan().freeMemory(interfaces);
        }
        wlan().close(client, nullptr);
    }
    wifi::unbindWlan();
    return xml;
}

// Returns 1 with an empty key if the profile marks the key as protected, else 0. The key also
// stays empty with 0 when either keyMaterial tag is absent, as in an open network's profile.
int GetWifiKey(std::u16string_view profileXml, std::u16string& key)
{
    key.clear();
    constexpr std::u16string_view protOpen = u"<protected>", protClose = u"</protected>";
    if (size_t start = profileXml.find(protOpen); start != std::u16string_view::npos) {
        start += protOpen.size();
        if (size_t end = profileXml.find(protClose, start); end != std::u16string_view::npos) {
            std::u16string value(profileXml.substr(start, end - start));
            // Upper case makes the comparison below accept "true" in whatever case.
            for (auto& c : value) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
            if (value.find(u"TRUE") != std::u16string::npos) {
                OutputDebugStringW(u"bProtectPassword = TRUE , 密码被加密保护");
                return 1;
            }
        }
    }
    constexpr std::u16string_view keyOpen = u"<keyMaterial>", keyClose = u"</keyMaterial>";
    if (size_t start = profileXml.find(keyOpen); start != std::u16string_view::npos) {
        start += keyOpen.size();
        if (size_t end = profileXml.find(keyClose, start); end != std::u16string_view::npos)
            key = profileXml.substr(start, end - start);
    }
    return 0;
}

}  // namespace ps::setup
