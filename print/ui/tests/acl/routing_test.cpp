// Which queues reach which device: the "USB" port test, the port-number lookup and its skips.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "acl_fixture.h"
#include "base/debug.h"
#include "base/text.h"
#include "spool/spool_admin.h"
#include "common/printer_device_name.h"
#include "device/setupapi.h"

namespace acltest {
namespace {

// Checks that a queue's traffic reaches the printer its port stands for, and no other. Device
// operations go from the queue handle to its port name and on to a device path by port number;
// some tests go through that whole route, others call the two name lookups directly. The fixture's
// printer on USB001 often acts as the control, whose open, job or conversation counts show whether
// anything was misrouted. The last tests send print jobs and tell them apart from command
// conversations.
class Routing : public AclFixture {};

// The prefix test is case-sensitive, so "usb001" is refused although the fixture has a printer on
// USB001. The counter gives each port its own queue name.
TEST_F(Routing, PortsNotBeginningWithUsbNeverOpenTheDevice)
{
    int n = 0;
    for (const char16_t* port : {u"usb001", u"FILE:", u"IP_127.0.0.1", u"C:\\out.prn"}) {
        SCOPED_TRACE(ps::to_utf8(port));
        std::u16string queue = u"Other " + ps::to_utf16(std::to_string(++n));
        // A TCP port has to be described with its address; the kind of the other ports follows
        // from their names.
        if (std::u16string(port) == u"IP_127.0.0.1") {
            ps::spool::PortRecord tcp{port, ps::spool::PortKind::Tcp};
            tcp.ipAddress = u"127.0.0.1";
            ASSERT_TRUE(ps::spool::addPort(tcp));
        } else {
            ps::spool::PortKind kind;
            ASSERT_TRUE(ps::spool::kindFromName(port, kind));
            ps::spool::addPort({port, kind});
        }
        addQueue(queue, port);
        HANDLE h = open(queue);
        EXPECT_FALSE(driverui::GetSleepTime(h, settings_));
        EXPECT_FALSE(driverui::SetLevel(h, 3));
        ClosePrinter(h);
    }
    // The printer on USB001 was available throughout, so zero opens shows that the refusal came
    // before any contact with the device.
    EXPECT_EQ(printer_->opens(), 0);
}

TEST_F(Routing, PortNumberPicksTheInterface)
{
    auto* second = startFake(2);
    addQueue(u"Second", u"USB002");
    HANDLE h = open(u"Second");
    EXPECT_TRUE(driverui::GetSleepTime(h, settings_));
    ClosePrinter(h);
    EXPECT_TRUE(second->waitForConversations(1));
    // The log of the second printer is awaited first, so this check runs after the traffic has
    // arrived somewhere.
    EXPECT_EQ(printer_->opens(), 0);

    // The lookup itself compares port names without regard to case.
    WCHAR path[kDevicePathChars];
    EXPECT_TRUE(GetPrinterDeviceName(u"usb002", path));
    EXPECT_FALSE(GetPrinterDeviceName(u"USB009", path));
    // The buffer still held the path found for "usb002"; a failed lookup must clear it so that an
    // old path is not mistaken for a result.
    EXPECT_EQ(path[0], 0);
}

// The interface is registered under the requested number, so it is the DOT4 form of the path that
// makes the lookup fail.
TEST_F(Routing, Dot4PathsNeverResolve)
{
    startFake(3, false, true);
    WCHAR path[kDevicePathChars];
    EXPECT_FALSE(GetPrinterDeviceName(u"USB003", path));
}

// The same enumeration error has different effects: the plain lookup passes over index 0 and still
// finds USB002, while the IPP lookup gives up before reaching USB005.
TEST_F(Routing, RefusedIndexIsSkippedByThePrinterLookupAndStopsTheIppLookup)
{
    startFake(2);
    startFake(4, true);
    startFake(5, true);
    WCHAR path[kDevicePathChars];
    ps::device::failEnumIndex(0, ERROR_INVALID_DATA);
    bool plain = GetPrinterDeviceName(u"USB002", path);
    bool ipp = GetPrinterDeviceName_IPP(u"USB005", path);
    // The injected error is switched off before the checks, and the last lookup then finds USB005,
    // which shows that the error alone caused the failure.
    ps::device::failEnumIndex(std::nullopt);
    EXPECT_TRUE(plain);
    EXPECT_FALSE(ipp);
    EXPECT_TRUE(GetPrinterDeviceName_IPP(u"USB005", path));
}

TEST_F(Routing, IppLookupSkipsOtherFunctionsOfACompositeDevice)
{
    // The 22nd character is "&" and there is no "MI_00": another function of the device.
    std::u16string other = u"\\\\?\\usb#vid_0482&pid_&mi_01#x#{f2f40381-f46d-4e51-bce7-62de6cf2d098}";
    std::u16string first = u"\\\\?\\usb#vid_0482&pid_&MI_00#x#{f2f40381-f46d-4e51-bce7-62de6cf2d098}";
    // Guards the test data: the rule looks at the 22nd character, so editing the path above could
    // make the test miss its case.
    ASSERT_EQ(other[21], u'&');
    // The interface carries the number that is looked up, so its rejection can come only from the
    // path and not from the number.
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_IPPUSB, other, 7));
    ps::debug::clear();
    WCHAR path[kDevicePathChars];
    EXPECT_FALSE(GetPrinterDeviceName_IPP(u"USB007", path));
    EXPECT_NE(ps::debug::contents().find("functionClassDeviceData->DevicePath No MI_00 continue"), std::string::npos);
    ASSERT_TRUE(ps::device::addInterface(GUID_DEVINTERFACE_IPPUSB, first, 8));
    EXPECT_TRUE(GetPrinterDeviceName_IPP(u"USB008", path));
    EXPECT_EQ(std::u16string(path), first);
    EXPECT_NE(ps::debug::contents().find("GetPrinterDeviceName_IPP bIPPFalg is TRUE"), std::string::npos);
}

// Both kinds of printer are attached at once. The plain queue and the IPP queue must each reach
// their own device, and the single open on the first printer shows that the second request did not
// go there too.
TEST_F(Routing, IppPrinterPresentDoesNotHideAPlainPrinter)
{
    auto* ipp = startFake(2, true);
    addQueue(u"Ipp", u"USB002");
    ps::debug::clear();
    EXPECT_TRUE(driverui::IsSupportIPPOverUSB());
    EXPECT_NE(ps::debug::contents().find("IsSupportIPPOverUSB ON"), std::string::npos);
    EXPECT_TRUE(driverui::GetSleepTime(handle_, settings_));
    HANDLE h = open(u"Ipp");
    EXPECT_TRUE(driverui::GetSleepTime(h, settings_));
    ClosePrinter(h);
    EXPECT_TRUE(printer_->waitForConversations(1));
    EXPECT_TRUE(ipp->waitForConversations(1));
    EXPECT_EQ(printer_->opens(), 1);
}

TEST_F(Routing, JobPrintedToTheUsbPortReachesThePrinterWithThatPortNumber)
{
    auto* second = startFake(2);
    addQueue(u"Second", u"USB002");
    HANDLE h = open(u"Second");
    std::u16string name = u"page";
    DOC_INFO_1W doc{name.data(), nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    char job[] = "\x1b%-12345X@PJL JOB\r\n";
    DWORD written = 0;
    // The size leaves out the string's terminator, so just the job text is sent.
    EXPECT_TRUE(WritePrinter(h, job, sizeof job - 1, &written));
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    // Delivery to the printer is not finished when the spooler calls return, so the test polls
    // every 2 ms, for about one second at most.
    for (int i = 0; i < 500 && second->jobs() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(second->jobs(), 1);
    EXPECT_EQ(printer_->jobs(), 0);
}

// This goes past the spooler and writes straight to the port's endpoint. The job must be counted
// as a job and leave the conversation log empty, because the other tests rely on that log holding
// commands alone.
TEST_F(Routing, PrintJobOnTheUsbPortIsKeptAsAJob)
{
    // A connection that is not the command channel is a print job, not a conversation.
    int fd = ps::device::connectEndpoint(*ps::device::endpointOfPort(u"USB001"));
    ASSERT_GE(fd, 0);
    ::send(fd, "\x1b%-12345X@PJL JOB\r\n", 19, MSG_NOSIGNAL);
    ::close(fd);
    for (int i = 0; i < 500 && printer_->jobs() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(printer_->jobs(), 1);
    EXPECT_TRUE(printer_->conversations().empty());
}

}  // namespace
}  // namespace acltest
