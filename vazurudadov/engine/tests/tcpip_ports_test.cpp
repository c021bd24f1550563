// Port records byte for byte, and the unique port and printer names over the spooler's lists.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "hex.h"
#include "setup/tcpip_ports.h"
#include "setup_fixture.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace {

using setup_test::hex;

// A wide text as the record holds it: UTF-16LE, NUL-padded to its field.
std::string wideField(std::string_view text, size_t chars)
{
    // Each character becomes four hex digits, its own byte and a zero byte, so "P" gives "5000".
    // This holds for ASCII only, and the text must not be longer than the field, because the
    // unsigned subtraction for the padding would wrap round.
    std::string out;
    for (char c : text) out += setup_test::hexText(std::string(1, c)) + "00";
    return out + std::string((chars - text.size()) * 4, '0');
}
// Takes the bytes in memory order, which is little-endian on the hosts this runs on: 964 is 0x3C4
// and gives "c4030000".
std::string le32(uint32_t v) { return setup_test::hex(reinterpret_cast<const BYTE*>(&v), 4); }

// The whole record is spelled out field by field, so a moved or resized field fails. The offsets
// add up as follows: the name fills 0 to 127, four numbers end at 144, the texts and the IP field
// end at 410, the reserved bytes at 950, and after two padding bytes the three last numbers end at
// 964, the size the record states about itself.
TEST(PortRecords, PortDataIsTheGoldenBytes)
{
    auto bytes = ps::setup::portDataBytes(ps::setup::makePortData(u"IPP_192.0.2.20_1", u"192.0.2.20", true));
    std::string golden = wideField("IPP_192.0.2.20_1", 64) + le32(1) + le32(1) + le32(964) + le32(0) +
                         wideField("192.0.2.20", 49) + wideField("public", 33) + le32(0) + wideField("", 33) +
                         wideField("192.0.2.20", 16) + std::string(540 * 2, '0') + "0000" /* padding at 950 */ +
                         le32(9100) + le32(1) + le32(1);
    EXPECT_EQ(hex(bytes), golden);
    auto quiet = ps::setup::portDataBytes(ps::setup::makePortData(u"P", u"2001:db8::20", false));
    // Offset 956 is the number after the port number 9100; it holds the last argument, 1 for true
    // above and 0 for false here. Offsets are doubled because two hex digits stand for one byte.
    EXPECT_EQ(hex(quiet).substr(956 * 2, 8), le32(0));
    // The IP field keeps 15 characters of a longer address.
    EXPECT_EQ(hex(quiet).substr(378 * 2, 32 * 2), wideField("2001:db8::20", 16));
}

TEST(PortRecords, ExtendedRecordFlagsOnlyAddresses)
{
    struct Case {
        const char16_t* address;
        uint32_t flag;
    } cases[] = {{u"192.0.2.20", 1}, {u"2001:db8::20", 1}, {u"PRN-7.example", 0}, {u"192.0.2.300", 0}, {u"", 0}};
    for (const auto& c : cases) {
        auto bytes = ps::setup::portConfigExBytes(ps::setup::makePortConfigEx(u"IPP_x_1", c.address));
        EXPECT_EQ(hex(bytes).substr(392 * 2, 8), le32(c.flag)) << ps::to_utf8(c.address);
        // The two numbers after the 128-byte name are the version, 1, and the record's own size,
        // 424.
        EXPECT_EQ(hex(bytes).substr(128 * 2, 16), le32(1) + le32(424));
    }
}

class PortNames : public setup_test::PackageRoot {
protected:
    // Puts a port straight into the spooler's list, with no monitor involved. A failed assertion
    // here ends only this helper, not the test that called it.
    void tcpPort(const char16_t* name)
    {
        ps::spool::PortRecord port(name, ps::spool::PortKind::Tcp);
        // The same address for each port, so the numbering can depend on the names alone.
        port.ipAddress = u"127.0.0.1";
        ASSERT_TRUE(ps::spool::addPort(port));
    }
};

// The new number is one above the largest in use with that prefix, so after 001 and 005 comes 006
// and the gap from 002 to 004 stays open. The 009 belongs to another prefix and is not counted.
TEST_F(PortNames, PortNumbersFollowTheLargestTakenOne)
{
    EXPECT_EQ(ps::setup::MakeUniquePortName(u"IP_192.0.2.20_"), u"IP_192.0.2.20_001");
    tcpPort(u"IP_192.0.2.20_001");
    tcpPort(u"IP_192.0.2.20_005");
    tcpPort(u"IP_192.0.2.21_009");
    EXPECT_EQ(ps::setup::MakeUniquePortName(u"IP_192.0.2.20_"), u"IP_192.0.2.20_006");
}

// The second argument is the last number used: 0 leads to 0001 and 4 to 0005, padded to four
// digits after a space.
TEST_F(PortNames, PrinterNamesTakeTheNextFourDigitNumber)
{
    EXPECT_EQ(ps::setup::MakeUniquePrinterName(u"VEXO KRM7300DW", 0), u"VEXO KRM7300DW 0001");
    EXPECT_EQ(ps::setup::MakeUniquePrinterName(u"VEXO KRM7300DW", 4), u"VEXO KRM7300DW 0005");
}

class MonitorPorts : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        // The base class has to set up the root first, since host() maps into it.
        PackageRoot::SetUp();
        // Adding a port installs the monitor from this library, and that fails when the file is
        // missing. Its content does not matter to these tests.
        std::ofstream(host(u"C:\\Windows\\System32\\vexomon.dll")) << "monitor";
    }
    // Sends one command to the monitor's channel and returns the command's own status. A refused
    // command still counts as a successful XcvDataW call, so callers must look at the returned
    // status. The monitor has to be installed already, which is why the tests call add() first.
    static DWORD xcv(const char16_t* command, std::vector<BYTE> input)
    {
        std::u16string channel = u",XcvMonitor VEXO Port Monitor";
        HANDLE handle = nullptr;
        EXPECT_TRUE(OpenPrinterW(channel.data(), &handle, nullptr));
        DWORD needed = 0, status = 0;
        EXPECT_TRUE(XcvDataW(handle, command, input.data(), static_cast<DWORD>(input.size()), nullptr, 0, &needed, &status));
        ClosePrinter(handle);
        return status;
    }
    static std::vector<BYTE> nameBytes(const std::u16string& name)
    {
        // One extra zeroed character supplies the terminating NUL, so a name of 16 characters
        // gives 34 bytes.
        std::vector<BYTE> bytes((name.size() + 1) * 2, 0);
        std::memcpy(bytes.data(), name.data(), name.size() * 2);
        return bytes;
    }
    std::u16string add(const char16_t* address, const char16_t* library = u"vexomon.dll")
    {
        // A leftover text, so that a failing call which does not clear the name is noticed.
        std::u16string name = u"stale";
        added_ = ps::setup::AddTcpipPort(address, u"VEXO Port Monitor", library, name);
        return name;
    }
    // The port's monitor as EnumPortsW lists it, and its address as its channel answers it.
    static std::u16string listedMonitor(const std::u16string& port)
    {
        DWORD needed = 0, count = 0;
        // The first call has no buffer and only reports the size needed; the second one fills the
        // list.
        EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &count));
        auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
        // The names point into the buffer, so the match is returned as a string of its own before
        // the buffer goes away.
        for (DWORD i = 0; i < count; ++i)
            if (port == ports[i].pPortName) return ports[i].pMonitorName;
        return u"<not listed>";
    }
    static std::u16string address(const std::u16string& port)
    {
        std::u16string channel = u",XcvPort " + port;
        HANDLE handle = nullptr;
        // A missing channel and a refused command come back as marked texts, so a failed
        // comparison shows which step went wrong.
        if (!OpenPrinterW(channel.data(), &handle, nullptr)) return u"<no channel>";
        WCHAR text[64] = {};
        DWORD needed = 0, status = 0;
        // The output size is given in bytes: 64 characters are 128.
        XcvDataW(handle, u"IPAddress", nullptr, 0, reinterpret_cast<BYTE*>(text), sizeof text, &needed, &status);
        ClosePrinter(handle);
        return status == 0 ? std::u16string(text) : u"<status " + ps::to_utf16(std::to_string(status)) + u">";
    }
    bool added_ = false;
};

// A second port for the same address gets the next number rather than sharing the first one.
TEST_F(MonitorPorts, PortsAreNumberedAndListedUnderTheMonitor)
{
    EXPECT_EQ(add(u"192.0.2.20"), u"IPP_192.0.2.20_1");
    EXPECT_TRUE(added_);
    EXPECT_EQ(add(u"192.0.2.20"), u"IPP_192.0.2.20_2");
    EXPECT_EQ(listedMonitor(u"IPP_192.0.2.20_2"), u"VEXO Port Monitor");
    EXPECT_EQ(address(u"IPP_192.0.2.20_2"), u"192.0.2.20");
}

// Two ways to get no port: the monitor's library is missing, or the numbers 1 to 99 are all taken
// for that address. Both must return false and empty the name.
TEST_F(MonitorPorts, NoPortMeansFalseAndNoName)
{
    EXPECT_EQ(add(u"192.0.2.21", u"missing.dll"), u"");
    EXPECT_FALSE(added_);
    ASSERT_EQ(add(u"192.0.2.22"), u"IPP_192.0.2.22_1");  // installs the monitor
    for (int n = 1; n <= 99; ++n) xcv(u"AddPort", nameBytes(u"IPP_192.0.2.21_" + ps::to_utf16(std::to_string(n))));
    EXPECT_EQ(add(u"192.0.2.21"), u"");
    EXPECT_FALSE(added_);
}

// One byte short of 964 and one byte over 424 are both refused, so the size has to match exactly.
// A port name in use is reported through the status as well.
TEST_F(MonitorPorts, RecordsOfAnotherSizeAreRefused)
{
    ASSERT_EQ(add(u"192.0.2.20"), u"IPP_192.0.2.20_1");
    EXPECT_EQ(xcv(u"ConfigurePort", std::vector<BYTE>(963, 0)), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(xcv(u"SetConfigExData", std::vector<BYTE>(425, 0)), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(xcv(u"AddPort", nameBytes(u"IPP_192.0.2.20_1")), ERROR_ALREADY_EXISTS);
}

// The second call gives _1 again, where a plain add would have moved on to _2, so the old port is
// removed before the new one is made.
TEST_F(MonitorPorts, ReplaceRecreatesTheStandardPort)
{
    std::u16string name;
    ps::setup::ReplaceTcpipPort(u"127.0.0.1", name);
    EXPECT_EQ(name, u"IPP_127.0.0.1_1");
    ps::setup::ReplaceTcpipPort(u"127.0.0.1", name);
    EXPECT_EQ(name, u"IPP_127.0.0.1_1");
    EXPECT_EQ(listedMonitor(name), u"TCPMON.DLL");
    EXPECT_EQ(address(name), u"127.0.0.1");
}

// Follows a job the whole way: queue, port, TCP connection, listener. The bytes must arrive
// unchanged, since the job is sent as RAW.
TEST_F(MonitorPorts, AJobPrintedToALoopbackPortReachesTheListenerThere)
{
    // The listener takes any free port number, and the port is configured with it, so tests running
    // side by side never meet on 9100.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // The port number was left at 0 for bind, so the system chose one; this call writes it back
    // into the address.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
    std::string received;
    // Accepting needs a thread of its own because the printing calls below run on this one. The
    // socket is already listening, so a connection made before accept() simply waits.
    std::thread peer([&] {
        int fd = ::accept(listener, nullptr, nullptr);
        char buffer[256];
        for (ssize_t n; fd >= 0 && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, n);
        if (fd >= 0) ::close(fd);
    });

    std::u16string port = add(u"127.0.0.1");
    ASSERT_EQ(port, u"IPP_127.0.0.1_1");
    ps::setup::PORT_DATA_1 data = ps::setup::makePortData(port, u"127.0.0.1", false);
    // The record holds the port number in host order, while the socket address has it in network
    // order.
    data.dwPortNumber = ntohs(at.sin_port);
    auto bytes = ps::setup::portDataBytes(data);
    EXPECT_EQ(xcv(u"ConfigurePort", std::vector<BYTE>(bytes.begin(), bytes.end())), 0u);

    ASSERT_TRUE(ps::spool::addDriver(u"RECdrv", u"RECdrv.dll", u"RECui.dll"));
    ASSERT_TRUE(ps::spool::addQueue(u"Loopback Printer", u"RECdrv", port));
    HANDLE printer = nullptr;
    std::u16string queue = u"Loopback Printer";
    ASSERT_TRUE(OpenPrinterW(queue.data(), &printer, nullptr));
    std::u16string document = u"job", type = u"RAW";
    DOC_INFO_1W info{document.data(), nullptr, type.data()};
    EXPECT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info)), 0u);
    std::string job = "\x1b%-12345X@PJL JOB\r\n";
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(printer, job.data(), static_cast<DWORD>(job.size()), &written));
    EXPECT_TRUE(EndDocPrinter(printer));
    ClosePrinter(printer);
    // The thread ends once the connection is closed, so the join comes after the job and the
    // printer handle are finished. Only then is the received text complete and free to be read
    // here.
    peer.join();
    ::close(listener);
    EXPECT_EQ(received, job);
}

}  // namespace
