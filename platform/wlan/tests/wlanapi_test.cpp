// The built-in "wlanapi.dll" over settings files: binding by name, the records each call hands out,
// the missing library and exports, the error paths and the refusal of malformed files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "base/text.h"
#include "module/library.h"
#include "wlan/wlanapi.h"

namespace {

namespace stdfs = std::filesystem;

// Drives the WLAN calls as a client program would, each test against a settings file it writes
// itself. The fixture puts the file in the temporary directory and names it in PRINTSUITE_WLAN; a
// test then opens a client handle, makes its calls and compares the records with what the file
// says. Lists and texts handed out are given back with WlanFreeMemory. Later calls are expected to
// follow a file written in the middle of a test. The last test also calls the settings parser
// directly to compare its messages.
constexpr GUID kHome{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
// The same bytes as the second interface's GUID text in kMachine: the first three groups are
// numbers, the last two are eight single bytes in order.
constexpr GUID kSecond{0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};

// "Home&Co" (48 6f 6d 65 26 43 6f) on 2.4 and 5 GHz; a second interface that is not connected.
constexpr const char* kMachine = R"({
  "interfaces": [
    {"guid": "{11111111-2222-3333-4444-555555555555}", "description": "Wireless adapter", "state": 1,
     "networks": [{"ssid": "486f6d6526436f", "profile": "Home&Co", "connected": true},
                  {"ssid": "4f74686572", "profile": "", "connected": false}],
     "bss": [{"ssid": "4f74686572", "frequency": 2412000},
             {"ssid": "486f6d6526436f", "frequency": 5180000}],
     "connection": {"mode": 0, "profile": "Home&Co", "ssid": "486f6d6526436f"}},
    {"guid": "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", "description": "USB stick", "state": 4}
  ],
  "profiles": {
    "Home&Co": "<WLANProfile><name>Home&amp;Co</name><sharedKey><keyType>passPhrase</keyType><protected>false</protected><keyMaterial>s3cret&amp;key</keyMaterial></sharedKey></WLANProfile>"
  }
})";

// The environment variable belongs to the whole process, so it is cleared both before and after
// each test; otherwise one test's machine would show up in the next.
class WlanMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side from writing to the same file.
        file_ = stdfs::temp_directory_path() / ("wlan_test_" + std::to_string(::getpid()) + ".json");
        unsetenv("PRINTSUITE_WLAN");
    }
    void TearDown() override
    {
        unsetenv("PRINTSUITE_WLAN");
        // Some tests never write the file. With an error code, remove reports trouble there
        // instead of throwing.
        std::error_code ec;
        stdfs::remove(file_, ec);
    }
    // May be called more than once in a test; the new text then replaces the old.
    void use(const std::string& text)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any call can read it.
        std::ofstream(file_, std::ios::binary) << text;
        setenv("PRINTSUITE_WLAN", file_.c_str(), 1);
    }
    HANDLE open()
    {
        DWORD version = 0;
        HANDLE client = nullptr;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(WlanOpenHandle(2, nullptr, &version, &client), ERROR_SUCCESS);
        EXPECT_EQ(version, 2u);
        return client;
    }

    stdfs::path file_;
};

// Looks up each export by its name, as a program does that loads the library at run time, and
// checks that a name outside the set is not found.
TEST_F(WlanMachine, LibraryBindsByNameWithEveryExport)
{
    use(kMachine);
    HMODULE library = LoadLibraryW(u"wlanapi.dll");
    ASSERT_NE(library, nullptr);
    for (const char* name : {"WlanOpenHandle", "WlanCloseHandle", "WlanFreeMemory", "WlanEnumInterfaces", "WlanGetProfile",
                             "WlanQueryInterface", "WlanGetAvailableNetworkList", "WlanGetNetworkBssList"})
        EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
    EXPECT_EQ(GetProcAddress(library, "WlanScan"), nullptr);
    EXPECT_TRUE(FreeLibrary(library));
}

TEST_F(WlanMachine, MissingNamesTakeTheLibraryOrOneExportAway)
{
    use(R"({"missing": ["WlanGetNetworkBssList"]})");
    HMODULE library = LoadLibraryW(u"wlanapi.dll");
    ASSERT_NE(library, nullptr);
    // Clears the last error so that the code checked below must come from this lookup and not from
    // an earlier call.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(library, "WlanGetNetworkBssList"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_NE(GetProcAddress(library, "WlanOpenHandle"), nullptr);

    use(R"({"missing": ["wlanapi.dll"]})");
    SetLastError(0);
    // The file spells the name in lower case and the call in capitals, so this also shows that
    // case makes no difference.
    EXPECT_EQ(LoadLibraryW(u"WLANAPI.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// A machine without settings is a valid one: the library loads and the handle opens, but the
// interface list is empty.
TEST_F(WlanMachine, NoSettingOrNoFileMeansNoInterface)
{
    // The first pass leaves the variable unset, the second names a file that does not exist; both
    // must give the same answer.
    for (bool named : {false, true}) {
        if (named) setenv("PRINTSUITE_WLAN", (file_.string() + ".absent").c_str(), 1);
        HANDLE client = open();
        PWLAN_INTERFACE_INFO_LIST list = nullptr;
        ASSERT_EQ(WlanEnumInterfaces(client, nullptr, &list), ERROR_SUCCESS);
        EXPECT_EQ(list->dwNumberOfItems, 0u);
        WlanFreeMemory(list);
        EXPECT_EQ(WlanCloseHandle(client, nullptr), ERROR_SUCCESS);
    }
    ASSERT_NE(LoadLibraryW(u"wlanapi.dll"), nullptr);
}

TEST_F(WlanMachine, InterfacesNetworksAndAccessPointsFollowTheFile)
{
    use(kMachine);
    HANDLE client = open();
    PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
    ASSERT_EQ(WlanEnumInterfaces(client, nullptr, &interfaces), ERROR_SUCCESS);
    ASSERT_EQ(interfaces->dwNumberOfItems, 2u);
    // The GUIDs are compared byte by byte, which also covers the order of the bytes within the
    // structure.
    EXPECT_EQ(std::memcmp(&interfaces->InterfaceInfo[0].InterfaceGuid, &kHome, sizeof(GUID)), 0);
    EXPECT_EQ(ps::wview(interfaces->InterfaceInfo[0].strInterfaceDescription), u"Wireless adapter");
    EXPECT_EQ(interfaces->InterfaceInfo[0].isState, wlan_interface_state_connected);
    EXPECT_EQ(std::memcmp(&interfaces->InterfaceInfo[1].InterfaceGuid, &kSecond, sizeof(GUID)), 0);
    EXPECT_EQ(interfaces->InterfaceInfo[1].isState, wlan_interface_state_disconnected);
    WlanFreeMemory(interfaces);

    PWLAN_AVAILABLE_NETWORK_LIST networks = nullptr;
    ASSERT_EQ(WlanGetAvailableNetworkList(client, &kHome, 0, nullptr, &networks), ERROR_SUCCESS);
    ASSERT_EQ(networks->dwNumberOfItems, 2u);
    const WLAN_AVAILABLE_NETWORK& home = networks->Network[0];
    EXPECT_EQ(ps::wview(home.strProfileName), u"Home&Co");
    // An SSID is a run of bytes with a count and no terminating zero, so the length must be passed
    // along when making a string of it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(home.dot11Ssid.ucSSID), home.dot11Ssid.uSSIDLength), "Home&Co");
    // Both flags come from the file: one from "connected": true, the other from the profile name
    // not being empty. The second network has neither, hence the zero further down.
    EXPECT_EQ(home.dwFlags, WLAN_AVAILABLE_NETWORK_CONNECTED | WLAN_AVAILABLE_NETWORK_HAS_PROFILE);
    // Of the two access points in the file, one has this network's SSID.
    EXPECT_EQ(home.uNumberOfBssids, 1u);
    EXPECT_EQ(networks->Network[1].dwFlags, 0u);
    WlanFreeMemory(networks);

    PWLAN_BSS_LIST bss = nullptr;
    ASSERT_EQ(WlanGetNetworkBssList(client, &kHome, nullptr, dot11_BSS_type_any, FALSE, nullptr, &bss), ERROR_SUCCESS);
    ASSERT_EQ(bss->dwNumberOfItems, 2u);
    // The eight bytes are the two DWORD fields ahead of the entries, the total size and the count.
    EXPECT_EQ(bss->dwTotalSize, 8u + 2 * sizeof(WLAN_BSS_ENTRY));
    EXPECT_EQ(bss->wlanBssEntries[0].ulChCenterFrequency, 2412000u);
    EXPECT_EQ(bss->wlanBssEntries[1].ulChCenterFrequency, 5180000u);
    EXPECT_EQ(bss->wlanBssEntries[1].dot11Ssid.uSSIDLength, 7u);
    WlanFreeMemory(bss);
    // These are the bytes 4f 74 68 65 72 of the file's first access point. Given an SSID the list
    // shrinks from two entries to that one.
    DOT11_SSID only{5, {'O', 't', 'h', 'e', 'r'}};
    ASSERT_EQ(WlanGetNetworkBssList(client, &kHome, &only, dot11_BSS_type_infrastructure, TRUE, nullptr, &bss), ERROR_SUCCESS);
    ASSERT_EQ(bss->dwNumberOfItems, 1u);
    EXPECT_EQ(bss->wlanBssEntries[0].ulChCenterFrequency, 2412000u);
    WlanFreeMemory(bss);

    // Calls on an interface the machine does not have, and on a closed handle.
    constexpr GUID other{1, 2, 3, {}};
    EXPECT_EQ(WlanGetAvailableNetworkList(client, &other, 0, nullptr, &networks), ERROR_NOT_FOUND);
    // The order matters from here on: once the handle is closed, both a listing and a second close
    // must be refused as an invalid handle.
    EXPECT_EQ(WlanCloseHandle(client, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(WlanEnumInterfaces(client, nullptr, &interfaces), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WlanCloseHandle(client, nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(WlanMachine, CurrentConnectionOnlyWhileConnected)
{
    use(kMachine);
    HANDLE client = open();
    DWORD size = 0;
    PVOID data = nullptr;
    // Starts with a value the call is not expected to give, so the check below shows that it was
    // really written.
    WLAN_OPCODE_VALUE_TYPE type = 99;
    ASSERT_EQ(WlanQueryInterface(client, &kHome, wlan_intf_opcode_current_connection, nullptr, &size, &data, &type), ERROR_SUCCESS);
    ASSERT_EQ(size, sizeof(WLAN_CONNECTION_ATTRIBUTES));
    EXPECT_EQ(type, wlan_opcode_value_type_query_only);
    auto* connection = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(data);
    EXPECT_EQ(connection->isState, wlan_interface_state_connected);
    EXPECT_EQ(connection->wlanConnectionMode, wlan_connection_mode_profile);
    EXPECT_EQ(ps::wview(connection->strProfileName), u"Home&Co");
    EXPECT_EQ(connection->wlanAssociationAttributes.dot11Ssid.uSSIDLength, 7u);
    WlanFreeMemory(data);
    // The second interface has state 4, disconnected, and so no connection to describe. The null
    // type pointer shows that this result is optional.
    EXPECT_EQ(WlanQueryInterface(client, &kSecond, wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr),
              ERROR_INVALID_STATE);
    // Asked on the connected interface, so that the refusal can only be due to the opcode.
    EXPECT_EQ(WlanQueryInterface(client, &kHome, 1, nullptr, &size, &data, nullptr), ERROR_NOT_SUPPORTED);
    WlanCloseHandle(client, nullptr);
}

TEST_F(WlanMachine, ProfileKeyIsPlainOnlyWhenAskedFor)
{
    use(kMachine);
    HANDLE client = open();
    LPWSTR xml = nullptr;
    // The flags are passed by address, so they are set anew before the second call instead of
    // trusting what the first one left in them.
    DWORD flags = WLAN_PROFILE_GET_PLAINTEXT_KEY, access = 0;
    ASSERT_EQ(WlanGetProfile(client, &kHome, u"Home&Co", nullptr, &xml, &flags, &access), ERROR_SUCCESS);
    std::string text = ps::to_utf8(ps::wview(xml));
    // The key is compared in its XML form, with the ampersand still escaped: the profile text is
    // handed out as XML, not as the bare key.
    EXPECT_NE(text.find("<protected>false</protected><keyMaterial>s3cret&amp;key</keyMaterial>"), std::string::npos) << text;
    WlanFreeMemory(xml);

    flags = 0;
    ASSERT_EQ(WlanGetProfile(client, &kHome, u"Home&Co", nullptr, &xml, &flags, &access), ERROR_SUCCESS);
    text = ps::to_utf8(ps::wview(xml));
    // Without the flag it is not enough that the profile is marked as protected; no piece of the
    // plain key may appear anywhere in the text.
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_NE(text.find("<protected>true</protected>"), std::string::npos) << text;
    WlanFreeMemory(xml);

    EXPECT_EQ(WlanGetProfile(client, &kHome, u"Elsewhere", nullptr, &xml, &flags, &access), ERROR_NOT_FOUND);
    WlanCloseHandle(client, nullptr);
}

TEST_F(WlanMachine, FailEntriesAnswerWithTheirError)
{
    use(R"({"interfaces": [{"guid": "{11111111-2222-3333-4444-555555555555}", "state": 1}],
            "fail": {"WlanGetNetworkBssList": 50, "WlanEnumInterfaces": 1062}})");
    HANDLE client = open();
    PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
    // The number in the file comes back unchanged as the call's result.
    EXPECT_EQ(WlanEnumInterfaces(client, nullptr, &interfaces), 1062u);
    PWLAN_BSS_LIST bss = nullptr;
    // 50 is the value of ERROR_NOT_SUPPORTED, just as the 5 used further down is
    // ERROR_ACCESS_DENIED.
    EXPECT_EQ(WlanGetNetworkBssList(client, &kHome, nullptr, dot11_BSS_type_any, FALSE, nullptr, &bss), ERROR_NOT_SUPPORTED);
    PWLAN_AVAILABLE_NETWORK_LIST networks = nullptr;
    // A call without a fail entry works as usual. The interface lists no networks, which gives an
    // empty list and not an error.
    ASSERT_EQ(WlanGetAvailableNetworkList(client, &kHome, 0, nullptr, &networks), ERROR_SUCCESS);
    EXPECT_EQ(networks->dwNumberOfItems, 0u);
    WlanFreeMemory(networks);
    WlanCloseHandle(client, nullptr);

    use(R"({"fail": {"WlanOpenHandle": 5}})");
    DWORD version = 0;
    HANDLE refused = nullptr;
    EXPECT_EQ(WlanOpenHandle(2, nullptr, &version, &refused), ERROR_ACCESS_DENIED);
    // The fail entry for this call is still in force, so the different result shows that the
    // version is checked before the entry is looked up.
    EXPECT_EQ(WlanOpenHandle(3, nullptr, &version, &refused), ERROR_INVALID_PARAMETER);
}

TEST_F(WlanMachine, MalformedFilesAreRefusedWithTheirFault)
{
    // Messages with a byte offset come from the JSON reader, those with a path such as
    // interfaces[0] from the checks on the tree it returns. Some cases sit right at a limit: the
    // long SSID runs from 00 to 20 in hex, which is 33 bytes, one more than the 32 allowed.
    struct Case {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "value expected at byte 0"},
        {"[]", "the file is not an object"},
        {R"({"interfaces": [{"state": 1}]})", "interfaces[0]: \"guid\" missing"},
        {R"({"interfaces": [{"guid": "{1}", "state": 1}]})", "interfaces[0]: \"guid\" is not a GUID"},
        {R"({"interfaces": [{"guid": "{11111111-2222-3333-4444-555555555555}", "state": -1}]})",
         "interfaces[0].state: not a 32-bit unsigned number"},
        {R"({"interfaces": [{"guid": "{11111111-2222-3333-4444-555555555555}", "state": 1, "networks": [{"ssid": "4"}]}]})",
         "interfaces[0].networks[0]: \"ssid\" is not 0-32 bytes in hex"},
        {R"({"interfaces": [{"guid": "{11111111-2222-3333-4444-555555555555}", "state": 1, "bss": [{"ssid": "zz", "frequency": 1}]}]})",
         "interfaces[0].bss[0]: \"ssid\" is not hex"},
        {R"({"interfaces": [{"guid": "{11111111-2222-3333-4444-555555555555}", "state": 1, "bss": [{"ssid": ")"
         "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20" R"(", "frequency": 1}]}]})",
         "interfaces[0].bss[0]: \"ssid\" is not 0-32 bytes in hex"},
        {R"({"profiles": {"a": 1}})", "profiles.a: not a text"},
        {R"({"missing": "wlanapi.dll"})", "file: \"missing\" has the wrong type"},
        {R"({"a": 1, "a": 2})", "repeated member name at byte 12"},
        {R"({"a": "\ud800"})", "lone surrogate at byte 13"},
        {std::string(40, '['), "nesting too deep at byte 33"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so that a message left by the one before cannot make a
        // check pass.
        std::string why;
        EXPECT_FALSE(ps::wlan::parseMachine(c.text, &why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
    // The same kind of refusal seen through the API: the client gets only an error code when
    // opening the handle, not the message.
    use("{\"interfaces\": 3}");
    DWORD version = 0;
    HANDLE client = nullptr;
    EXPECT_EQ(WlanOpenHandle(2, nullptr, &version, &client), ERROR_INVALID_DATA);
}

}  // namespace
