// Address tests, locations, the WSD registry lookups, the IPP device path and the panel-kind readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

#include "base/text.h"
#include "common/printer_device_name.h"
#include "device/device_table.h"
#include "fs/test_root.h"
#include "iphlp/resolver.h"
#include "registry/registry.h"
#include "statusmonitor/addresses.h"
#include "statusmonitor/item_data.h"
#include "statusmonitor/panel_kind.h"

namespace {

// Writes one text value under HKEY_LOCAL_MACHINE, creating the key path where it is missing.
void setText(const std::u16string& keyPath, const std::u16string& value, const std::u16string& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator, so an empty text is stored as 2 bytes.
    RegSetValueExW(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(key);
}

// Python's verdict on each address text, one line each: "4", "6" or "no".
std::vector<std::string> pythonVerdicts(const std::vector<std::string>& texts)
{
    // The script stands in single quotes for the shell, so it uses double quotes itself, and the
    // texts passed must not contain a single quote.
    std::string command = "python3 -c 'import ipaddress,sys\nfor t in sys.argv[1:]:\n try: print(ipaddress.ip_address(t).version)\n"
                          " except ValueError: print(\"no\")'";
    for (const auto& text : texts) command += " '" + text + "'";
    std::vector<std::string> verdicts;
    // If the command cannot start, the list stays empty and the caller's size check fails.
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char line[16] = {};
        while (std::fgets(line, sizeof line, p)) verdicts.emplace_back(line, std::strcspn(line, "\n"));
        ::pclose(p);
    }
    return verdicts;
}

TEST(Addresses, TextsAreTestedAsTheLookupsNeed)
{
    struct Case {
        const char* text;
        bool ip;
        bool usable;
    };
    const Case cases[] = {
        {"010.001.002.003", true, true}, {"1.2.3", false, true},    {"1..2.3", false, true},
        {"1.2.3.4567", false, true},     {"256.1.1.1", false, true}, {"1.2.3.4.", false, true},
        {"255.1.1.1", true, false},      {"printer.example", false, true}, {"fe80::1", true, true},
        {"fe80::1::2", false, true},     {"::ffff:1.2.3.4", true, true}, {"nothing", false, true},
        {"", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsIPAddress(c.text), c.ip) << c.text;
        EXPECT_EQ(IsUsableAddress(ps::to_utf16(c.text)), c.usable) << c.text;
    }
    // The IPv6 test agrees with Python's (scope suffixes aside, which no port address carries).
    const std::vector<std::string> texts = {"fe80::1", "fe80::1::2", "::ffff:1.2.3.4", "1::", "12345::1", "::", "1:2:3:4:5:6:7:8:9"};
    auto verdicts = pythonVerdicts(texts);
    // This has to be an ASSERT: the loop below indexes the verdicts by the position of the text.
    ASSERT_EQ(verdicts.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(IsIPv6Text(texts[i].c_str()), verdicts[i] == "6") << texts[i];
}

TEST(Addresses, LocationsAndNamesGiveAddresses)
{
    // The stubs replace real name lookups, so the results do not depend on the network of the
    // machine running the test.
    ps::net::setReverseResolver([](const std::string& a) -> std::optional<std::string> {
        if (a == "192.0.2.44") return "known.example";
        return std::nullopt;
    });
    ps::net::setResolver([](const std::string& n) -> std::optional<std::string> {
        if (n == "printer.example") return "192.0.2.77";
        return std::nullopt;
    });
    struct Case {
        const char16_t* location;
        const char16_t* address;
    };
    // The scheme, port and path are cut off and a host name is kept as it is, not resolved. An
    // unusable address or a missing host gives an empty text.
    const Case cases[] = {
        {u"http://192.0.2.9:80/ws/", u"192.0.2.9"}, {u"192.0.2.7:9100", u"192.0.2.7"},
        {u"http://printer.example:80/ws", u"printer.example"}, {u"http://255.0.0.1:80/", u""},
        {u":80", u""}, {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(AddressFromLocation(c.location), c.address) << ps::to_utf8(c.location);

    char out[64] = {};
    // Neither stub knows this name, so the loopback address has to come from elsewhere than the
    // stubs.
    EXPECT_EQ(MultiLanCom::GetHostIP("localhost", out), 1);
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_EQ(MultiLanCom::GetHostIP("printer.example", out), 1);
    EXPECT_STREQ(out, "192.0.2.77");
    EXPECT_EQ(MultiLanCom::GetHostIP("192.0.2.44", out), 1);
    EXPECT_STREQ(out, "192.0.2.44");
    EXPECT_EQ(MultiLanCom::GetHostIP("192.0.2.45", out), 0);
    EXPECT_EQ(MultiLanCom::GetHostIP("1.2.3.4.5", out), 0);
    EXPECT_EQ(MultiLanCom::GetHostIP("", out), 0);
    // The resolvers are set through free functions and would otherwise stay in place for later
    // tests.
    ps::net::setReverseResolver(nullptr);
    ps::net::setResolver(nullptr);
}

TEST(WsdLookups, RegistryPlacesGiveTheAddressInTheirOrder)
{
    ps::fs::ScopedTestRoot root;
    // The marker text shows that a lookup without a result leaves the buffer alone instead of
    // clearing it.
    WCHAR address[64] = u"unchanged";
    GetWsdAddressFromBus(u"WSD-1", address, u"Q1");
    EXPECT_EQ(ps::wview(address), u"unchanged");

    // The IP bus by friendly name when no bus device names the port.
    setText(u"SYSTEM\\ControlSet001\\Enum\\PrinterBusEnumerator\\UMB\\other", u"LocationInformation", u"http://192.0.2.1:80/");
    // The device "other" does not contain "WSD-1", so the lookup turns to the IP bus, where the
    // friendly name has to equal "Q1".
    setText(u"SYSTEM\\ControlSet001\\Enum\\IPBusEnumRoot\\UMB\\dev", u"FriendlyName", u"Q1");
    setText(u"SYSTEM\\ControlSet001\\Enum\\IPBusEnumRoot\\UMB\\dev", u"LocationInformation", u"http://192.0.2.2:80/");
    GetWsdAddressFromBus(u"WSD-1", address, u"Q1");
    EXPECT_EQ(ps::wview(address), u"192.0.2.2");
    // The IP bus entry is still there, so the new result shows that a bus device naming the port
    // comes first.
    setText(u"SYSTEM\\ControlSet001\\Enum\\PrinterBusEnumerator\\UMB\\x-WSD-1-y", u"LocationInformation", u"http://192.0.2.9:80/ws/");
    GetWsdAddressFromBus(u"WSD-1", address, u"Q1");
    EXPECT_EQ(ps::wview(address), u"192.0.2.9");

    // The queue's location (the 32-bit view, since kernel32 exports IsWow64Process), else the provider.
    const std::u16string printers = u"SOFTWARE\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers\\Q1";
    setText(printers, u"Port", u"WSD-1");
    setText(printers, u"Location", u"http://192.0.2.3:5357/x");
    WCHAR second[64] = {};
    GetPrinterLocationAddress(u"WSD-1", second, u"Q1");
    EXPECT_EQ(ps::wview(second), u"192.0.2.3");

    // An empty Location holds no address, which sends the same call on to the provider.
    setText(printers, u"Location", u"");
    // The chain runs from the port name in the PRINTENUM key to its ContainerID, and from there,
    // without braces, to the provider key whose name contains "urn:uuid:1234-5678".
    setText(u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\PRINTENUM\\{abc}WSD-1", u"ContainerID", u"{1234-5678}");
    setText(u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider\\urn:uuid:1234-5678/x", u"LocationInformation",
            u"http://192.0.2.4:80/");
    // A fresh buffer keeps the earlier address from passing for a new result.
    WCHAR third[64] = {};
    GetPrinterLocationAddress(u"WSD-1", third, u"Q1");
    EXPECT_EQ(ps::wview(third), u"192.0.2.4");
}

TEST(IppDeviceName, LastMatchingInterfaceWins)
{
    ps::fs::ScopedTestRoot root;
    // Two interfaces are added with 1 and one with 2. "usb001" must find the later of the first
    // two, whatever its letter case, and pass over the third although that was added last.
    ps::device::addInterface(GUID_DEVINTERFACE_IPPUSB, u"\\\\?\\usb#vid_0482&pid_0a01&MI_00#first#{f2f40381}", 1);
    ps::device::addInterface(GUID_DEVINTERFACE_IPPUSB, u"\\\\?\\usb#vid_0482&pid_0a01&MI_00#second#{f2f40381}", 1);
    ps::device::addInterface(GUID_DEVINTERFACE_IPPUSB, u"\\\\?\\usb#vid_0482&pid_0a01#third#{f2f40381}", 2);
    WCHAR path[260] = u"old";
    EXPECT_TRUE(statuswatch::GetPrinterDeviceName_IPP(u"usb001", path));
    EXPECT_EQ(ps::wview(path), u"\\\\?\\usb#vid_0482&pid_0a01&MI_00#second#{f2f40381}");
    // Unlike the WSD lookups, a failed search here clears the buffer.
    EXPECT_FALSE(statuswatch::GetPrinterDeviceName_IPP(u"USB007", path));
    EXPECT_EQ(ps::wview(path), u"");
}

TEST(PanelKinds, EntriesAreReadInOrder)
{
    std::vector<PanelKindEntry> list(3);
    SetField(list[0].model, u"VEXO KRM7300ADN PCL");
    SetField(list[0].kind, u"none");
    // One entry can name several models, separated by commas.
    SetField(list[1].model, u"VEXO KRM7300ADN PCL, VEXO KRM7300ADN");
    SetField(list[1].kind, u"LCD&_J");
    SetField(list[2].model, u"VEXO KRM7300ADN");
    SetField(list[2].kind, u"LED&_B");
    EXPECT_TRUE(IsWatchedModel(u"VEXO KRM7300ADN", list));
    EXPECT_FALSE(IsWatchedModel(u"Other", list));
    EXPECT_EQ(GetPanelKind(u"VEXO KRM7300ADN PCL", list), 2);  // the first entry has no kind word
    EXPECT_EQ(GetJobOwnerForm(u"VEXO KRM7300ADN PCL", list), 2);
    // The name without its first word is expected to give the same form as the full one.
    EXPECT_EQ(GetJobOwnerForm(u"KRM7300ADN", list), 2);
    // A model that is in no entry has kind 0.
    EXPECT_EQ(GetPanelKind(u"Other", list), 0);
}

}  // namespace
