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
#include "script.h"
#include "setup/soc_probe.h"
#include "setup/usb_exchange.h"

namespace {

using setup_test::hex;

// Registers one USB interface as port 1, reached as USB001, and puts a fake printer with known
// addresses behind it. The members are declared in order of dependence: the server uses the
// printer, and both go before the test root does.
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
        // The server must be listening before a query opens the port.
        ASSERT_TRUE(server_->listening());
    }
    void TearDown() override
    {
        // The server is stopped first; then the real clock comes back, because some tests leave
        // the virtual one running.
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
    // The printer's side records a conversation on its own, possibly after the query has returned,
    // so the test waits for it before reading.
    ASSERT_TRUE(printer_.waitForConversations(1));
    EXPECT_EQ(printer_.conversations().at(0), hex(ps::setup::buildAclRequest(ps::setup::Command::AddressQuery)));
}

TEST_F(UsbQueries, HostNameQuery)
{
    // A leftover value, to show that the answer replaces the text and is not appended to it.
    std::string name = "stale";
    ASSERT_TRUE(ps::setup::GetPrinterHostName(u"USB001", name));
    EXPECT_EQ(name, "PRN-7");
    ASSERT_TRUE(printer_.waitForConversations(1));
    EXPECT_EQ(printer_.conversations().at(0).size(), 97u * 2);
    // Byte 34 is where the lead-in ends: 9 escape bytes and the 25 of the language line. The last
    // two bytes here, 0026, are 38, which is also how much longer this request is than the 59-byte
    // SoC query that carries 0000 there.
    EXPECT_EQ(printer_.conversations().at(0).substr(34 * 2, 12), "00acff210026");
}

// The name is matched with its case, so usb001 is refused, and USB002 has no interface behind it.
// The outputs must keep their old values on failure.
TEST_F(UsbQueries, OtherPortNamesAreNeverOpened)
{
    std::string ipv4 = "kept", ipv6 = "kept";
    for (const char16_t* port : {u"usb001", u"LPT1:", u"", u"USB002"}) EXPECT_FALSE(ps::setup::GetPrinterIP(port, ipv4, ipv6));
    EXPECT_EQ(ipv4, "kept");
    EXPECT_EQ(printer_.opens(), 0);
}

TEST_F(UsbQueries, ASilentPrinterEndsTheQueryOnTheVirtualClock)
{
    // Replaces the address command with one that takes no data and gives no answer, so the printer
    // stays connected but silent.
    printer_.addCommand(0xFF0F, {[](const fakeprinter::Received&) { return size_t{0}; },
                                 [](fakeprinter::DeviceState&, const fakeprinter::Received&) {
                                     return std::optional<fakeprinter::Answer>();
                                 }});
    ps::clock::useVirtual(133'631'183'700'000'000ULL, ps::clock::Mode::Auto);
    // Read after the switch to the virtual clock, so both readings come from the same clock.
    ULONGLONG before = GetTickCount64();
    std::string ipv4 = "x", ipv6 = "x";
    // Silence is not a failure here: the query returns true with both texts emptied, so a caller
    // has to test the texts as well.
    EXPECT_TRUE(ps::setup::GetPrinterIP(u"USB001", ipv4, ipv6));
    EXPECT_TRUE(ipv4.empty() && ipv6.empty());
    // The pause, then at most five reads of 5,000 ms each.
    ULONGLONG spent = GetTickCount64() - before;
    // The pause is 200 ms and one read that times out takes 5,000, which gives the lower bound;
    // five such reads give at most 25,200.
    EXPECT_GE(spent, 5'200u);
    EXPECT_LE(spent, 200u + 5 * 5'000u);
}

// Replies left over from earlier exchanges come ahead of the printer's answer.
TEST_F(UsbQueries, StrayRepliesAreReadPastBeforeThePayload)
{
    // Each script names the address command and the replies sent before its answer. The 65,535 is
    // the largest length a 16-bit field can announce.
    struct Case {
        const char* script;
        const char* label;
    } cases[] = {
        {"ff0f before=ffee,ff80", "unread 10 bytes, then read again"},
        {"ff0f before=ff21:65535", "a stray named reply announcing 65,535 bytes"},
        {"ff0f before=ff21:0,ff80,ffee", "an empty named reply among the others"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto script = fakeprinter::Script::parse(c.script, error);
        ASSERT_TRUE(script) << error;
        printer_.setScript(*script);
        std::string ipv4, ipv6;
        EXPECT_TRUE(ps::setup::GetPrinterIP(u"USB001", ipv4, ipv6)) << c.label;
        EXPECT_EQ(ipv4, "192.0.2.7") << c.label;
        EXPECT_EQ(ipv6, "2001:db8::7") << c.label;
    }
}

// The text is 56 characters long and the field takes 48, leaving no room for a terminator. Reading
// must stop at the field's end, and the IPv6 address after it must stay intact.
TEST_F(UsbQueries, AFullIpv4FieldGivesItsFortyEightCharacters)
{
    auto state = printer_.state();
    state.ipv4 = std::string(48, '1') + "overflow";
    printer_.setState(state);
    std::string ipv4, ipv6;
    ASSERT_TRUE(ps::setup::GetPrinterIP(u"USB001", ipv4, ipv6));
    EXPECT_EQ(ipv4, std::string(48, '1'));
    EXPECT_EQ(ipv6, "2001:db8::7");
}

// The starting value of the flag is chosen per row so that a wrong outcome shows: an answer of
// true has to raise it from 0, and silence has to lower it from 1.
TEST_F(UsbQueries, SocFlagFollowsThePrintersAnswer)
{
    struct Case {
        std::optional<bool> newSoc;
        const char* script;
        int before, after;
    } cases[] = {
        {true, "", 0, 1},
        {false, "", 1, 1},                            // another first word leaves the flag
        {true, "ffee before=ff0f,ff21:300,ff80", 0, 1},  // strays drained first
        {std::nullopt, "", 1, 0},                     // no answer: the flag falls to 0
    };
    for (const auto& c : cases) {
        // Silence costs its 5,000 ms on the virtual clock; answers come in real time.
        if (!c.newSoc) ps::clock::useVirtual(133'631'183'700'000'000ULL, ps::clock::Mode::Auto);
        auto state = printer_.state();
        state.newSoc = c.newSoc;
        printer_.setState(state);
        std::string error;
        auto script = fakeprinter::Script::parse(c.script, error);
        ASSERT_TRUE(script) << error;
        printer_.setScript(*script);
        ps::setup::g_bNewSocPrinter = c.before;
        ps::setup::sendAclCommandToJudgeSoc(u"USB001");
        EXPECT_EQ(ps::setup::g_bNewSocPrinter.load(), c.after) << c.script;
    }
    // Other ports are not asked and leave the flag.
    int opens = printer_.opens();
    ps::setup::sendAclCommandToJudgeSoc(u"usb001");
    ps::setup::sendAclCommandToJudgeSoc(u"LPT1:");
    EXPECT_EQ(printer_.opens(), opens);
    EXPECT_EQ(ps::setup::g_bNewSocPrinter.load(), 0);
}

// The count is 9 escape bytes, 25 for the language line, a 16-byte header and the 9 escape bytes
// again.
TEST_F(UsbQueries, SocQueryIsTheFiftyNineBytes)
{
    auto state = printer_.state();
    state.newSoc = true;
    printer_.setState(state);
    ps::setup::sendAclCommandToJudgeSoc(u"USB001");
    ASSERT_TRUE(printer_.waitForConversations(1));
    EXPECT_EQ(printer_.conversations().at(0),
              "1b252d313233343558" "40504a4c20454e544552204c414e47554147453d41434c0d0a" "00acffee0000" + std::string(20, '0') +
                  "1b252d313233343558");
}

}  // namespace
