// The port lookup against registry fixtures of the port monitors, and its address validators against
// the C library's own parser.
#include <gtest/gtest.h>
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "driverui/port_info.h"
#include "fs/test_root.h"
#include "iphlp/resolver.h"
#include "registry/registry.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"
#include "sysinfo/sysinfo.h"

namespace driverui {
namespace {

// Runs GetPortInfo against queues whose ports exist only as planted registry values and simulated
// USB interfaces, then checks the kind, address and port number it reports. Each lookup test first
// writes the monitor keys its ports need, then calls lookUp, which makes a queue, opens it and
// hands the printer handle to GetPortInfo. The fixture holds the sandbox, a fixed name resolver
// and, through TearDown, the return to the real Windows version. The last test needs no fixture:
// it compares the two address validators with inet_pton on the same strings.
void setText(const std::u16string& path, const char16_t* name, std::u16string_view value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The view need not end in a null character, so it is copied into a string that does. The
    // stored size counts that terminator: "x" is (1 + 1) * 2 = 4 bytes.
    std::u16string v(value);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
    RegCloseKey(key);
}

// Writes a value of a given type and exact byte size, for what setText cannot express: the
// REG_DWORD port number and the REG_BINARY queue name.
void setBytes(const std::u16string& path, const char16_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

const std::u16string kMonitors = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";

class PortLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ps::spool::addDriver(u"VEXO KRM7300ADN Series", u"krm7300gdi.dll", u"krm7300gdiui.dll"));
        // Replaces name lookup so that no test depends on a network. Just "printer.example"
        // resolves here, to an address found nowhere else in the fixtures; "nowhere.example" gets
        // no answer, and its row expects an empty address.
        ps::net::setResolver([](const std::string& name) -> std::optional<std::string> {
            if (name == "printer.example") return std::string("127.0.0.9");
            return std::nullopt;
        });
    }
    // The resolver and the version override are set through free functions and would outlive the
    // fixture, so both are cleared for the next test.
    void TearDown() override
    {
        ps::net::setResolver(nullptr);
        ps::sysinfo::overrideVersion(std::nullopt);
    }

    // The port information of a queue on `port` (registered as a file port so the spooler takes it).
    PortInfo lookUp(const std::u16string& port)
    {
        // The queue name is derived from the port, so one test must not look up the same port
        // twice; the table test also expects this name back in printerName.
        std::u16string queue = u"Q " + port;
        if (!ps::spool::addQueue(queue, u"VEXO KRM7300ADN Series", port)) {
            // A port of a monitor the spooler stand-in does not run (LPR, WSD, internet printing) is
            // made known to it as a local port; the lookup reads only its own monitor's keys.
            setText(kMonitors + u"Local Port\\Ports\\" + port, u"Name", port);
            // EXPECT is used here because the ASSERT macros return without a value and cannot
            // stand in a function that returns PortInfo.
            EXPECT_TRUE(ps::spool::addQueue(queue, u"VEXO KRM7300ADN Series", port)) << ps::to_utf8(port);
        }
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(queue.data(), &printer, nullptr));
        PortInfo info;
        info.printer = printer;
        EXPECT_EQ(GetPortInfo(info), 1);
        // The returned structure still carries this handle, now closed, so callers may read its
        // other fields but must not use info.printer.
        ClosePrinter(printer);
        return info;
    }

    // Being a member, the sandbox is constructed before SetUp and destroyed after TearDown, so it
    // spans all the registrations made in between.
    ps::fs::ScopedTestRoot root;
};

TEST_F(PortLookup, PortKindsFromTheMonitorKeys)
{
    const std::u16string tcp = kMonitors + u"Standard TCP/IP Port\\Ports\\";
    setText(tcp + u"IP_localhost", u"HostName", u"localhost");
    DWORD number = 9101;
    setBytes(tcp + u"IP_localhost", u"PortNumber", REG_DWORD, &number, 4);
    // The size of 4 includes the terminator of "lp1"; the table loop later compares info.queue as
    // a C string.
    setBytes(tcp + u"IP_localhost", u"Queue", REG_BINARY, "lp1", 4);
    setText(tcp + u"IP_named", u"HostName", u"printer.example");
    setText(tcp + u"IP_v6", u"IPAddress", u"::1");
    setText(tcp + u"IP_unresolved", u"HostName", u"nowhere.example");
    const std::u16string lpr = kMonitors + u"LPR Port\\Ports\\";
    setText(lpr + u"LPR_a", u"HostName", u"host-name-second");
    // Both names are present and this one must win, although it is written after HostName.
    setText(lpr + u"LPR_a", u"Server Name", u"server-name-first");
    setText(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\Internet Print Provider\\Ports\\IPP_office",
            u"Unused", u"x");
    // This port leads to its address in two steps: its UUID names the device key below, and that
    // key's LocationInformation holds the URL. The row expects just the host from the URL, and
    // port 9100, not the URL's 80.
    setText(kMonitors + u"WSD Port\\Ports\\WSD-1", u"Printer UUID", u"1234-abcd");
    setText(u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider\\urn:uuid:1234-abcd", u"LocationInformation",
            u"http://127.0.0.1:80/wsd/printer");
    // WSD-2 gets no key under the WSD monitor; its name appears only inside this device key's
    // name, and its row runs as Windows 6.1.
    setText(u"SYSTEM\\CurrentControlSet\\Enum\\PrinterBusEnumerator\\UMB\\umb#WSD-2#x", u"LocationInformation",
            u"http://127.0.0.2:80/umb");

    struct Case {
        const char16_t* port;
        const char* windows;  // the Windows version the lookup sees
        PortKind kind;
        const char16_t* address;
        DWORD portNumber;
    };
    // A port number of 0 is expected where no PortNumber value was planted, as for IP_named.
    const Case cases[] = {
        {u"FILE:", "10.0", PortKind::File, u"", 0},
        {u"IP_localhost", "10.0", PortKind::Network, u"127.0.0.1", 9101},
        {u"IP_named", "10.0", PortKind::Network, u"127.0.0.9", 0},
        {u"IP_v6", "10.0", PortKind::Network, u"::1", 0},
        {u"IP_unresolved", "10.0", PortKind::Network, u"", 0},
        {u"LPR_a", "10.0", PortKind::Network, u"server-name-first", 0},
        {u"WSD-1", "10.0", PortKind::WebServices, u"127.0.0.1", 9100},
        {u"WSD-2", "6.1", PortKind::WebServices, u"127.0.0.2", 9100},
        {u"IPP_office", "10.0", PortKind::Network, u"", 0},
        {u"nothing", "10.0", PortKind::NotFound, u"", 0},
    };
    for (const Case& c : cases) {
        // The version has to be set before lookUp, since the lookup sees it while it runs.
        ps::sysinfo::overrideVersion(ps::sysinfo::parseVersion(c.windows));
        PortInfo info = lookUp(c.port);
        EXPECT_EQ(info.kind, c.kind) << ps::to_utf8(c.port);
        EXPECT_EQ(std::u16string(info.address), c.address) << ps::to_utf8(c.port);
        EXPECT_EQ(info.portNumber, c.portNumber) << ps::to_utf8(c.port);
        EXPECT_EQ(std::u16string(info.printerName), u"Q " + std::u16string(c.port));
        if (c.portNumber == 9101) EXPECT_STREQ(info.queue, "lp1");
    }
}

TEST_F(PortLookup, FilePortReadsNoRegistry)
{
    // A "FILE:" monitor key that would say otherwise is never looked at.
    setText(kMonitors + u"Standard TCP/IP Port\\Ports\\FILE:", u"HostName", u"localhost");
    EXPECT_EQ(lookUp(u"FILE:").kind, PortKind::File);
}

TEST_F(PortLookup, UsbPortMatchesTheInterfaceWithItsPortNumber)
{
    const std::u16string first = u"\\\\?\\usb#vid_1111&pid_0001#A#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    const std::u16string second = u"\\\\?\\usb#vid_1111&pid_0002#B#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    // The interface added first has number 2 and the second has number 1, so USB001 must match by
    // number; taking the first interface would return the wrong path.
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, first, 2));
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_USBPRINT, second, 1));
    ASSERT_TRUE(ps::spool::addPort(ps::spool::PortRecord(u"USB001", ps::spool::PortKind::Usb)));
    // The port is registered, but no interface has number 3, so the lookup ends in NotFound.
    ASSERT_TRUE(ps::spool::addPort(ps::spool::PortRecord(u"USB003", ps::spool::PortKind::Usb)));
    PortInfo info = lookUp(u"USB001");
    EXPECT_EQ(info.kind, PortKind::Usb);
    EXPECT_EQ(std::u16string(info.address), second);
    EXPECT_EQ(lookUp(u"USB003").kind, PortKind::NotFound);
}

TEST(AddressText, ValidatorsAgreeWithTheCLibrary)
{
    const char* cases[] = {"::", "1::", "::1", "::ffff:1.2.3.4", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7::",
                           "::1:2:3:4:5:6:7:8", "1:::2", ":1::", "1:", "12345::", "fe80::1%eth0", "1:2:3:4:5:6:1.2.3.4",
                           "1:2:3:4:5:6:7:1.2.3.4", "::1.2.3", "g::1", "", "127.0.0.1", "256.1.1.1", "1.2.3", "1.2.3.4.5",
                           "01.2.3.4", "0.0.0.0", "255.255.255.255", "1..2.3", " 1.2.3.4", "1.2.3.4 ", "::ffff:01.2.3.4",
                           "abcd:ef01:2345:6789:abcd:ef01:2345:6789", "ABCD::", "1::2::3"};
    for (const char* text : cases) {
        // Sixteen bytes hold the larger of the two results, an IPv6 address; the bytes themselves
        // are not examined.
        unsigned char buffer[16];
        std::u16string wide = ps::to_utf16(text);
        EXPECT_EQ(IsIpv4Text(wide), inet_pton(AF_INET, text, buffer) == 1) << text;
        EXPECT_EQ(IsIpv6Text(wide), inet_pton(AF_INET6, text, buffer) == 1) << text;
    }
}

}  // namespace
}  // namespace driverui
