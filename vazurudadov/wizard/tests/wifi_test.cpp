// The computer's Wi-Fi network, band and profile key over WLAN settings files: each form of the file
// and each failure of the service, with the debug texts the support staff read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/debug.h"
#include "wizard/wifi.h"
#include "wlan_binding.h"

namespace {

namespace stdfs = std::filesystem;

// The expected debug text of the interface case spells this value out again, so the two must
// change together.
constexpr const char* kGuid = "{11111111-2222-3333-4444-555555555555}";

// One interface whose connected network has profile `profile`, SSID `ssidHex`, an access point on
// `frequency` kHz, and the current connection in `mode`; `extra` adds members to the file.
std::string machine(const std::string& profile, const std::string& ssidHex, unsigned frequency, unsigned mode,
                    const std::string& extra = "", unsigned state = 1)
{
    // SSIDs are given in hex so that a case can hold bytes that are not UTF-8. An unconnected
    // network comes first in both lists, so the code has to pass over it to reach the right entry.
    // `extra` goes in just before the last brace and must therefore begin with a comma.
    return std::string(R"({"interfaces": [{"guid": ")") + kGuid + R"(", "description": "Wireless", "state": )" +
           std::to_string(state) + R"(,
      "networks": [{"ssid": "4f74686572", "profile": "", "connected": false},
                   {"ssid": ")" + ssidHex + R"(", "profile": ")" + profile + R"(", "connected": true}],
      "bss": [{"ssid": "4f74686572", "frequency": 5745000}, {"ssid": ")" + ssidHex + R"(", "frequency": )" +
           std::to_string(frequency) + R"(}],
      "connection": {"mode": )" + std::to_string(mode) + R"(, "profile": ")" + profile + R"(", "ssid": ")" + ssidHex +
           R"("}}],
    "profiles": {"Home": "<WLANProfile><name>Home</name><MSM><security><sharedKey><keyType>passPhrase</keyType><protected>false</protected><keyMaterial>s3cret&amp;key</keyMaterial></sharedKey></security></MSM></WLANProfile>",
                 "Office": "<WLANProfile><sharedKey><protected>True</protected><keyMaterial>01000000D0</keyMaterial></sharedKey></WLANProfile>"})" +
           extra + "}";
}

// Each case writes its own description of the machine to file_ and names it in PRINTSUITE_WLAN
// before calling the code.
class ComputerWifi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time from overwriting each
        // other's file.
        file_ = stdfs::temp_directory_path() / ("wizard_wifi_" + std::to_string(::getpid()) + ".json");
        unsetenv("PRINTSUITE_WLAN");
        // The binding can outlive a call, so it is dropped here to make the next call bind against
        // this case's settings.
        ps::setup::wifi::unbindWlan();
        ps::debug::clear();
    }
    void TearDown() override
    {
        // Whatever ran, the key and the profile's text never reach the debug output.
        EXPECT_EQ(ps::debug::contents().find("s3cret"), std::string::npos);
        EXPECT_EQ(ps::debug::contents().find("<WLANProfile>"), std::string::npos);
        ps::setup::wifi::unbindWlan();
        unsetenv("PRINTSUITE_WLAN");
        std::error_code ec;
        // The form with an error code does not throw when the file cannot be removed.
        stdfs::remove(file_, ec);
    }
    void use(const std::string& text)
    {
        // The stream is a temporary, so the file is closed and complete before the variable points
        // at it.
        std::ofstream(file_, std::ios::binary) << text;
        setenv("PRINTSUITE_WLAN", file_.c_str(), 1);
    }

    stdfs::path file_;
};

TEST_F(ComputerWifi, CurrentConnectNamesTheNetworkAndItsBand)
{
    // Each row changes one thing about a working machine and gives the name, the band and one
    // debug text that must result. The failures show how far the work gets: without the network
    // list both values are empty, without the access points only the band is lost, and without the
    // connection query both stay.
    struct Case {
        const char* what;
        std::string file;
        // The profile name wins over a differing SSID. Connection modes 0, 1 and 4 keep it, while
        // 2, 3 and 5 clear it and still report the band. When the connection query fails the mode
        // is not known, so the name stays even though the file says mode 2.
        std::u16string name;
        // The band, not the exact frequency: 2400000, 2412000 and 2437000 kHz give 2.4 and 5180000
        // gives 5.0. 2500000 lies in neither band and gives 0, the same value as when no access
        // point is found.
        float frequency;
        const char* debugText;  // a text the sink must hold
    } cases[] = {
        {"2.4 GHz", machine("Home", "486f6d65", 2437000, 0), u"Home", 2.4f, "bss, m_Frequence = 2.400000"},
        {"lowest 2.4 GHz", machine("Home", "486f6d65", 2400000, 0), u"Home", 2.4f, "bss, name_utf8 = Other.continue"},
        {"above 2.4 GHz", machine("Home", "486f6d65", 2500000, 0), u"Home", 0.0f, "bss, m_Frequence = 0.000000"},
        {"5 GHz", machine("Home", "486f6d65", 5180000, 0), u"Home", 5.0f, "bss, m_Frequence = 5.000000"},
        {"auto mode", machine("Home", "486f6d65", 5180000, 4), u"Home", 5.0f, "VazuRudadov::CurrentConnect Mode = 4"},
        {"temporary profile", machine("Home", "486f6d65", 2412000, 1), u"Home", 2.4f, "Profile name used: Home"},
        {"discovery secure", machine("", "486f6d65", 2412000, 2), u"", 2.4f,
         "VazuRudadov::CurrentConnect not have password, need input password manual"},
        {"discovery unsecure", machine("", "486f6d65", 2412000, 3), u"", 2.4f, "VazuRudadov::CurrentConnect Mode = 3"},
        {"invalid mode", machine("Home", "486f6d65", 2412000, 5), u"", 2.4f, "need input password manual"},
        {"profile named apart from its SSID", machine("Home", "43616665", 2412000, 0), u"Home", 2.4f, "- SSID Name- strProfileName Name"},
        // An SSID that is not UTF-8 keeps the profile name, and no access point carries that name.
        {"SSID not UTF-8", machine("Home", "c328", 2412000, 0), u"Home", 0.0f, "- Currently connected pBssEntry->strProfileName"},
        {"not connected", machine("Home", "486f6d65", 2412000, 0, "", 4), u"Home", 2.4f, "  Interface State[0]:\t Not connected\n"},
        {"unknown state", machine("Home", "486f6d65", 2412000, 0, "", 9), u"Home", 2.4f, "Unknown state 9\n"},
        {"no access point list", machine("Home", "486f6d65", 2412000, 0, R"(, "missing": ["WlanGetNetworkBssList"])"),
         u"Home", 0.0f, "bss, g_pWlanGetNetworkBssList is NULL"},
        {"access points not supported", machine("Home", "486f6d65", 2412000, 0, R"(, "fail": {"WlanGetNetworkBssList": 50})"),
         u"Home", 0.0f, "bss, ERROR_NOT_SUPPORTED."},
        {"access points failing", machine("Home", "486f6d65", 2412000, 0, R"(, "fail": {"WlanGetNetworkBssList": 87})"),
         u"Home", 0.0f, "WLAN: Unable to get BSS list using WlanGetNetworkBssList (return code: 87)\n"},
        {"connection query failing", machine("Home", "486f6d65", 2412000, 2, R"(, "fail": {"WlanQueryInterface": 5023})"),
         u"Home", 2.4f, "WlanQueryInterface failed with error: 5023\n"},
        {"network list failing", machine("Home", "486f6d65", 2412000, 0, R"(, "fail": {"WlanGetAvailableNetworkList": 1062})"),
         u"", 0.0f, "WlanGetAvailableNetworkList failed with error: 1062\n"},
        {"service refusing", machine("Home", "486f6d65", 2412000, 0, R"(, "fail": {"WlanOpenHandle": 1062})"), u"", 0.0f,
         "WlanOpenHandle failed with error: 1062\n"},
        {"interfaces failing", machine("Home", "486f6d65", 2412000, 0, R"(, "fail": {"WlanEnumInterfaces": 5})"), u"", 0.0f,
         "WlanEnumInterfaces failed with error: 5\n"},
        {"no library", machine("Home", "486f6d65", 2412000, 0, R"(, "missing": ["wlanapi.dll"])"), u"", 0.0f,
         "LoadLibrary(wlanapi.dll) = NULL"},
        {"no connection query", machine("Home", "486f6d65", 2412000, 0, R"(, "missing": ["WlanQueryInterface"])"), u"", 0.0f,
         "GetProcAddress(g_hWlanDll, WlanOpenHandle) = NULL"},
        {"no network list", machine("Home", "486f6d65", 2412000, 0, R"(, "missing": ["WlanGetAvailableNetworkList"])"), u"",
         0.0f, "GetProcAddress(g_hWlanDll, WlanOpenHandle) = NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some rows take away the library or one of its functions. Without a new binding, the next
        // row could still run on what the previous one had loaded.
        ps::setup::wifi::unbindWlan();
        ps::debug::clear();
        use(c.file);
        // Neither value is a possible result, so a row expecting an empty name or 0 proves that
        // the call cleared them.
        std::u16string name = u"stale";
        float frequency = 7;
        bool noInterface = false;
        VazuRudadov::CurrentConnect(name, frequency, [&] { noInterface = true; });
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(frequency, c.frequency);
        // A service or library that fails is not the same as a computer without an interface, so
        // the callback must stay silent in all these rows.
        EXPECT_FALSE(noInterface);
        // The text may stand anywhere in the log, and a failure prints the whole log to show what
        // came instead.
        EXPECT_NE(ps::debug::contents().find(c.debugText), std::string::npos) << ps::debug::contents();
    }
}

TEST_F(ComputerWifi, TheFirstDebugTextsDescribeTheInterface)
{
    use(machine("Home", "486f6d65", 2437000, 0));
    std::u16string name;
    float frequency = 0;
    // The callback for a missing interface can be left out.
    VazuRudadov::CurrentConnect(name, frequency);
    // rfind with position 0 matches only at the start, so the log must begin with this text but
    // may go on after it. Pieces without a line break run together because the log adds none, as
    // in "continuebss".
    EXPECT_EQ(ps::debug::contents().rfind("  InterfaceGUID[0]:\t {11111111-2222-3333-4444-555555555555}\n"
                                          "  Interface Description[0]: Wireless\n"
                                          "  Interface State[0]:\t Connected\n"
                                          "Profile name[0]: \nProfile name[1]: Home\n"
                                          "- Currently connected pBssEntry->strProfileName- SSID Name- strProfileName Name"
                                          "bss, name_utf8 = Other.continuebss, name_utf8 = Home.bss, m_Frequence = 2.400000"
                                          "VazuRudadov::CurrentConnect state = 1VazuRudadov::CurrentConnect Mode = 0"
                                          "Profile name used: Home",
                                          0),
              0u)
        << ps::debug::contents();
}

TEST_F(ComputerWifi, NoInterfaceClearsTheAdapterFlag)
{
    // Two ways to have no interface, with the same outcome: the first round names a settings file
    // that does not exist, the second one whose interface list is empty.
    for (const std::string& file : {std::string(), std::string(R"({"interfaces": []})")}) {
        ps::debug::clear();
        if (file.empty()) setenv("PRINTSUITE_WLAN", (file_.string() + ".absent").c_str(), 1);
        else use(file);
        std::u16string name = u"stale";
        float frequency = 2.4f;
        int adapterFlag = 1;
        // The caller's flag is cleared only through this callback, as CurrentConnect itself has no
        // access to it.
        VazuRudadov::CurrentConnect(name, frequency, [&] { adapterFlag = 0; });
        EXPECT_EQ(name, u"");
        EXPECT_EQ(frequency, 0.0f);
        EXPECT_EQ(adapterFlag, 0);
        // Compared as a whole: nothing else may be logged when there is no interface.
        EXPECT_EQ(ps::debug::contents(), "PC does not have wlan interface.");
    }
}

TEST_F(ComputerWifi, ProfileXmlReadsAmpersandsAndUnloadsTheLibrary)
{
    use(machine("Home", "486f6d65", 2437000, 0));
    // The profile in the file holds the key as s3cret&amp;key. The entity is already replaced in
    // the returned text, so GetWifiKey can take the key out as it stands.
    std::u16string xml = ps::setup::GetWifiProfileXml(u"Home");
    EXPECT_NE(xml.find(u"<keyMaterial>s3cret&key</keyMaterial>"), std::u16string::npos);
    EXPECT_EQ(xml.find(u"&amp;"), std::u16string::npos);
    // The library is released before the call returns, unlike CurrentConnect, after which the
    // cases unbind by themselves.
    EXPECT_EQ(ps::setup::wifi::wlan().library, nullptr);
    // The exact comparison shows that only this fixed line is logged and nothing of the profile.
    EXPECT_EQ(ps::debug::contents(), "\r\n///////////// strProfileXml.Replace(&amp; , &);  ////////////\r\n");

    std::u16string key = u"stale";
    // 0 means that the key is not protected. It replaces the old content of `key`.
    EXPECT_EQ(ps::setup::GetWifiKey(xml, key), 0);
    EXPECT_EQ(key, u"s3cret&key");

    // The library comes back for the next call; a missing profile or library gives empty.
    EXPECT_EQ(ps::setup::GetWifiProfileXml(u"Elsewhere"), u"");
    // No unbinding is needed before this call: the one before has already unloaded the library, so
    // the next load sees the new file.
    use(machine("Home", "486f6d65", 2437000, 0, R"(, "missing": ["wlanapi.dll"])"));
    EXPECT_EQ(ps::setup::GetWifiProfileXml(u"Home"), u"");
}

TEST_F(ComputerWifi, ProtectedKeyGivesOneAndNoKey)
{
    use(machine("Home", "486f6d65", 2437000, 0));
    std::u16string key = u"stale";
    // The Office profile says "True" with a capital letter. A protected key gives 1 and clears
    // `key`, so the caller never takes the encrypted text for a password.
    EXPECT_EQ(ps::setup::GetWifiKey(ps::setup::GetWifiProfileXml(u"Office"), key), 1);
    EXPECT_EQ(key, u"");
    EXPECT_NE(ps::debug::contents().find("bProtectPassword = TRUE , 密码被加密保护"), std::string::npos);

    // A result of 1 needs a complete protected element that says true, in either case and with
    // blanks around it allowed. The key needs its opening tag before its closing one; otherwise it
    // is empty and the result is still 0, so 0 alone does not promise a key.
    struct Case {
        std::u16string xml;
        int result;
        std::u16string key;
    } cases[] = {
        {u"<protected>true</protected><keyMaterial>k</keyMaterial>", 1, u""},
        {u"<protected> TRUE </protected><keyMaterial>k</keyMaterial>", 1, u""},
        {u"<protected>false</protected><keyMaterial>k</keyMaterial>", 0, u"k"},
        {u"<protected>true<keyMaterial>k</keyMaterial>", 0, u"k"},  // no closing tag: not protected
        {u"<keyMaterial></keyMaterial>", 0, u""},
        {u"<keyMaterial>k", 0, u""},
        {u"</keyMaterial>k<keyMaterial>", 0, u""},
        {u"", 0, u""},
    };
    for (const Case& c : cases) {
        // Set again for each row, since an empty key left by the previous row would hide a call
        // that does not write it.
        key = u"stale";
        EXPECT_EQ(ps::setup::GetWifiKey(c.xml, key), c.result);
        EXPECT_EQ(key, c.key);
    }
}

}  // namespace
