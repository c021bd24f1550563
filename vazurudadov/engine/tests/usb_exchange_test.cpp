// The two queries against a fake printer on the device table: the request bytes on the wire, the
// answers, silence on the virtual clock, and ports that are never opened.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "clock/time.h"
#include "device/device_table.h"
#include "fake_printer.h"
#include "fs/test_root.h"
#include "hex.h"
#include "setup/usb_exchange.h"

namespace {

using setup_test::hex;

class UsbQueries : public ::testing::Test {
protected:
    UsbQueries() : printer_(fakeprinter::FakePrinter::Options{}) {}
    void SetUp() override
    {
        auto state = printer_.state();
        state.ipv4 = "192.0.2.7";
        state.ipv6 = "2001:db8::7";
        state.hostName = "PRN-7";
        printer_.setState(state);
        path_ = fakeprinter::registerInterface(1, false, false);
        ASSERT_FALSE(path_.empty());
        server_.emplace(printer_, ps::device::endpointOf(path_));
        ASSERT_TRUE(server_->listening());
    }
    void TearDown() override
    {
        server_.reset();
        ps::clock::useReal();
    }

    ps::fs::ScopedTestRoot root_;
    fakeprinter::FakePrinter printer_;
    std::u16string path_;
    std::optional<fakeprinter::FakePrinterServer> server_;
};

TEST_F(UsbQueries, AddressQueryWritesOneRequestAndTakesThePayload)
{
    std::string ipv4, ipv6;
    ASSERT_TRUE(ps::setup::GetPrinterIP(u"USB001", ipv4, ipv6));
    EXPECT_EQ(ipv4, "192.0.2.7");
    EXPECT_EQ(ipv6, "2001:db8::7");
    ASSERT_TRUE(printer_.waitForConversations(1));
    EXPECT_EQ(printer_.conversations().at(0), hex(ps::setup::buildAclRequest(ps::setup::Command::AddressQuery)));
}

TEST_F(UsbQueries, HostNameQuery)
{
    std::string name = "stale";
    ASSERT_TRUE(ps::setup::GetPrinterHostName(u"USB001", name));
    EXPECT_EQ(name, "PRN-7");
    ASSERT_TRUE(printer_.waitForConversations(1));
    EXPECT_EQ(printer_.conversations().at(0).size(), 97u * 2);
    EXPECT_EQ(printer_.conversations().at(0).substr(34 * 2, 12), "00acff210026");
}

TEST_F(UsbQueries, OtherPortNamesAreNeverOpened)
{
    std::string ipv4 = "kept", ipv6 = "kept";
    for (const char16_t* port : {u"usb001", u"LPT1:", u"", u"USB002"}) EXPECT_FALSE(ps::setup::GetPrinterIP(port, ipv4, ipv6));
    EXPECT_EQ(ipv4, "kept");
    EXPECT_EQ(printer_.opens(), 0);
}

TEST_F(UsbQueries, ASilentPrinterEndsTheQueryOnTheVirtualClock)
{
    printer_.addCommand(0xFF0F, {[](const fakeprinter::Received&) { return size_t{0}; },
                                 [](fakeprinter::DeviceState&, const fakeprinter::Received&) {
                                     return std::optional<fakeprinter::Answer>();
                                 }});
    ps::clock::useVirtual(133'631'183'700'000'000ULL, ps::clock::Mode::Auto);
    ULONGLONG before = GetTickCount64();
    std::string ipv4 = "x", ipv6 = "x";
    EXPECT_TRUE(ps::setup::GetPrinterIP(u"USB001", ipv4, ipv6));
    EXPECT_TRUE(ipv4.empty() && ipv6.empty());
    // The pause, then at most five reads of 5,000 ms each.
    ULONGLONG spent = GetTickCount64() - before;
    EXPECT_GE(spent, 5'200u);
    EXPECT_LE(spent, 200u + 5 * 5'000u);
}

}  // namespace
