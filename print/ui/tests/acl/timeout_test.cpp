// Read time-outs of the exchange and one conversation at a time per device.
#include <thread>

#include "acl_fixture.h"
#include "clock/time.h"
#include "device/comm.h"

namespace acltest {
namespace {

class Serialisation : public AclFixture {};
class Timeouts : public AclFixture {};

// 16 header bytes at 300 ms each plus 3,000 ms: the read gives up after 7,800 ms of virtual time.
TEST_F(Timeouts, StalledPrinterFailsTheReadAtItsTotalTimeout)
{
    script("ff83 silent");
    ps::clock::useVirtual(ps::clock::toFileTime(FILETIME{0, 0x01DB0000}), ps::clock::Mode::Auto);
    ULONGLONG before = GetTickCount64();
    settings_.sleepTime = 9;
    EXPECT_FALSE(driverui::GetSleepTime(handle_, settings_));
    ULONGLONG spent = GetTickCount64() - before;
    ps::clock::useReal();
    EXPECT_EQ(spent, 7'800u);
    EXPECT_EQ(settings_.sleepTime, 9);
}

// A handle whose time-outs were never set (the named query) still gives up, after the default.
TEST_F(Timeouts, DefaultTimeoutEndsAnUnansweredNamedQuery)
{
    script("ff21 silent");
    ps::clock::useVirtual(ps::clock::toFileTime(FILETIME{0, 0x01DB0000}), ps::clock::Mode::Auto);
    ULONGLONG before = GetTickCount64();
    long value = 3;
    EXPECT_FALSE(driverui::GetNamedValue(handle_, "<!--#ssi IDr OID_PLATFORM_AUTO_SHUTDOWN_TIME -->", value));
    ULONGLONG spent = GetTickCount64() - before;
    ps::clock::useReal();
    EXPECT_EQ(spent, ps::device::kDefaultTimeouts.ReadTotalTimeoutConstant);
    EXPECT_EQ(value, 3);
}

TEST_F(Serialisation, ConcurrentExchangesOnOneDeviceNeverInterleave)
{
    auto worker = [this](WORD base) {
        HANDLE h = open(u"ACL Test");
        for (WORD i = 0; i < 50; ++i) driverui::SetSleepTime(h, base + i);
        ClosePrinter(h);
    };
    std::thread a(worker, 100), b(worker, 200);
    a.join();
    b.join();
    ASSERT_TRUE(printer_->waitForConversations(100));
    auto all = printer_->conversations();
    ASSERT_EQ(all.size(), 100u);
    for (const auto& line : all) {
        ASSERT_EQ(line.size(), 59u * 2);
        EXPECT_EQ(line.substr(0, kPrologue.size()), kPrologue);
        EXPECT_EQ(line.substr(kPrologue.size(), 8), "00acff82");
        EXPECT_EQ(line.substr(line.size() - kExit.size()), kExit);
    }
}

}  // namespace
}  // namespace acltest
