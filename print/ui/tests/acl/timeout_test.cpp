// Read time-outs of the exchange and one conversation at a time per device.
#include <thread>

#include "acl_fixture.h"

namespace acltest {
namespace {

class Serialisation : public AclFixture {};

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
