// The USB printers offered for the PC's Wi-Fi: the PC state table and the pruning of printers that
// already answer on the wireless network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/text.h"
#include "setup/setup_cfg.h"
#include "wizard/wifi_usb_printers.h"

namespace {

using ps::setup::NetPrinterInfo;
using ps::setup::UsbPrinterInfo;

// Runs three ps::setup functions on in-memory tables: one turns a connection record into state
// bytes, one filters USB printers by that state and by model type, and one erases those that match
// a network printer. The first test checks the state that the second passes in by hand, so
// together they hold both ends of that hand-over. Lists are compared by port through portsOf, as
// each sample printer has its own port. The debug log is shared, so tests that read it clear it
// before the call.
std::vector<std::string> portsOf(const std::vector<UsbPrinterInfo>& printers)
{
    std::vector<std::string> out;
    for (const auto& p : printers) out.push_back(ps::to_utf8(p.port));
    return out;
}

TEST(PcNetState, TheConnectionAndThePublisherDecideWifiAndTheAccessPoint)
{
    struct Case {
        const char* name;
        bool alive;
        ps::setup::PcWifiConnection connection;
        const char* publisher;
        BYTE netAlive, onWifi, onPrinterAp;
        int ready;
    };
    // Wi-Fi counts only with a live network, a profile and an unprotected key; a network name
    // alone is not enough. With no publisher, "x-Tavrin-AP-12" is a printer's access point and
    // "VEXO-AP-12" is not; publisher VEXO turns that round, and letter case matters.
    const Case cases[] = {
        {"wired only", true, {}, "", 1, 0, 0, 0},
        {"no network", false, {}, "", 0, 0, 0, 0},
        {"home Wi-Fi", true, {u"home", u"<WLANProfile/>", false}, "", 1, 1, 0, 1},
        {"no profile", true, {u"home", u"", false}, "", 1, 0, 0, 0},
        {"protected key", true, {u"home", u"<WLANProfile/>", true}, "", 1, 0, 0, 0},
        {"soft AP, no publisher", true, {u"x-Tavrin-AP-12", u"<p/>", false}, "", 1, 1, 1, 1},
        {"other maker's prefix, no publisher", true, {u"VEXO-AP-12", u"<p/>", false}, "", 1, 1, 0, 1},
        {"soft AP, publisher", true, {u"VEXO-AP-12", u"<p/>", false}, "VEXO", 1, 1, 1, 1},
        {"old prefix, publisher", true, {u"Tavrin-AP-12", u"<p/>", false}, "VEXO", 1, 1, 0, 1},
        {"prefix in other letter case", true, {u"vexo-ap-12", u"<p/>", false}, "VEXO", 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // EvaluatePcNetState takes no publisher argument, so each case reloads the configuration
        // with its own.
        std::string xml = std::string("<SERTUP_INFO><manufacturer><Publisher>") + c.publisher +
                          "</Publisher></manufacturer></SERTUP_INFO>";
        ASSERT_TRUE(ps::setup::loadSetupCfgBytes(xml));
        // 7 is no valid result, so the cases that expect 0 pass only if the call writes the value.
        int ready = 7;
        ps::debug::clear();
        ps::setup::PcNetState s = ps::setup::EvaluatePcNetState(c.alive, c.connection, ready);
        EXPECT_EQ(s.netAlive, c.netAlive) << c.name;
        EXPECT_EQ(s.onWifi, c.onWifi) << c.name;
        EXPECT_EQ(s.onPrinterAp, c.onPrinterAp) << c.name;
        EXPECT_EQ(ready, c.ready) << c.name;
        EXPECT_EQ(ps::debug::contents().find("PC connect to Printer's wifi.") != std::string::npos, c.onPrinterAp == 1)
            << c.name;
    }
    // The last case leaves publisher VEXO loaded; unloading keeps it from later tests.
    ps::setup::unloadSetupCfg();
}

TEST(WifiUsbPrinters, PcStateAndModelTypeDecideTheList)
{
    const std::vector<UsbPrinterInfo> usb = {
        {u"M3", u"USB001", {}, {}, {}},  // type 3
        {u"M1", u"USB002", {}, {}, {}},  // type 1 only
        {u"M4", u"USB003", {}, {}, {}},  // type 4
        {u"MX", u"USB004", {}, {}, {}},  // a type-1 record first, then a type-3 one
        {u"m3", u"USB005", {}, {}, {}},  // the names are compared exactly
    };
    // "MX" has two records. A lookup that stopped at the first would see type 1 and lose USB004,
    // which must stay listed.
    const std::vector<ps::setup::ModelType> types = {
        {u"1", u"M1"}, {u"3", u"M3"}, {u"4", u"M4"}, {u"1", u"MX"}, {u"3", u"MX"},
    };
    struct Case {
        const char* name;
        ps::setup::PcNetState state;
        std::vector<std::string> listed;
        BYTE flag;
    };
    const std::vector<std::string> capable = {"USB001", "USB003", "USB004"};
    // Both a missing network and the printer's access point empty the list; only the access point
    // gives flag 0, so the flag tells the two apart.
    const Case cases[] = {
        {"wired only", {1, 0, 0}, capable, 1},
        {"on Wi-Fi", {1, 1, 0}, capable, 1},
        {"no network", {0, 0, 0}, {}, 1},
        {"on the printer's access point", {1, 1, 1}, {}, 0},
    };
    for (const Case& c : cases) {
        // 9 is neither expected value, so a flag left unwritten fails the case.
        BYTE flag = 9;
        EXPECT_EQ(portsOf(ps::setup::WifiConfigurableUsbPrinters(usb, types, c.state, flag)), c.listed) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
}

TEST(WifiUsbPrinters, PrintersAlreadyOnTheWirelessNetworkLeaveTheList)
{
    const std::vector<NetPrinterInfo> wifi = {
        {u"Q", u"127.77.0.2", u"PRN-1", u"none", u"K", 1},
        {u"Q", u"fd00::2", u"", u"none", u"K", 1},  // an SLP reply without a printer name
    };
    // Each of the first three printers matches on one field only, so each of the three log texts
    // below depends on one row.
    std::vector<UsbPrinterInfo> usb = {
        {u"M", u"USB001", u"", u"", u"PRN-1"},          // same name
        {u"M", u"USB002", u"127.77.0.2", u"", u"a"},    // same IPv4 address
        {u"M", u"USB003", u"", u"fd00::2", u"b"},       // same IPv6 address
        {u"M", u"USB004", u"", u"", u""},               // host name unknown: no match on emptiness
        {u"M", u"USB005", u"127.77.0.3", u"", u"prn-1"},  // other address, name differs in case
    };
    ps::debug::clear();
    // The list is edited in place and the survivors keep their order.
    ps::setup::ClearRepeatPrinterUsb(usb, wifi);
    EXPECT_EQ(portsOf(usb), (std::vector<std::string>{"USB004", "USB005"}));
    const std::string log = ps::debug::contents();
    EXPECT_NE(log.find("the usb printer(hostName) and the net printer is same one."), std::string::npos);
    EXPECT_NE(log.find("the usb printer(ipv4) and the net printer is same one."), std::string::npos);
    EXPECT_NE(log.find("the usb printer(ipv6) and the net printer is same one."), std::string::npos);
}

}  // namespace
