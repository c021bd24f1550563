// The one-key page's PC state over the WLAN settings file, in a network namespace of the test's own
// where 127.77.0.1 on lo is the wired network: which Wi-Fi-capable USB printers are offered. Run
// through tests/netns/in-netns.sh with PRINTSUITE_NETNS_TEST=1; anywhere else every case skips.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "netns_guard.h"
#include "setup/setup_cfg.h"
#include "setup_fixture.h"
#include "wizard/main_manage.h"
#include "wizard/one_key_page.h"
#include "wlan_binding.h"

namespace {

namespace stdfs = std::filesystem;

// Runs CheckUsbPrinterConfigWifi over a table of PC states and checks the flags and the list of
// offered USB printers. Each case combines an address on lo for the wired side, a JSON settings
// file for the WLAN side and a publisher in the configuration. hex and onNetwork write the JSON,
// and the fixture's wlan() puts it in place and drops the WLAN binding, so that the page's next
// read binds anew.
std::string hex(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // unsigned char keeps bytes from 0x80 up from becoming negative indexes; 'H' (0x48) gives
    // "48".
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One connected interface on network `ssid` whose profile of that name stores its key protected or not.
std::string onNetwork(const std::string& ssid, bool keyProtected)
{
    // The SSID is written in hex, "Home" as 486f6d65, but the profile name stays plain text and
    // has to equal its key under "profiles".
    const std::string h = hex(ssid);
    return R"({"interfaces": [{"guid": "{11111111-2222-3333-4444-555555555555}", "description": "Wireless", "state": 1,
      "networks": [{"ssid": ")" + h + R"(", "profile": ")" + ssid + R"(", "connected": true}],
      "bss": [{"ssid": ")" + h + R"(", "frequency": 2437000}],
      "connection": {"mode": 0, "profile": ")" + ssid + R"(", "ssid": ")" + h + R"("}}],
    "profiles": {")" + ssid + R"(": "<WLANProfile><sharedKey><protected>)" + (keyProtected ? "true" : "false") +
           R"(</protected><keyMaterial>k3y</keyMaterial></sharedKey></WLANProfile>"}})";
}

const std::string kNoInterface = R"({"interfaces": [], "profiles": {}})";

class PcNetStateInNamespace : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        if (!netns_test::inPrivateNamespace()) GTEST_SKIP() << "needs a private network namespace (tests/netns/in-netns.sh)";
        setup_test::PackageRoot::SetUp();
        // The process id keeps test processes that run side by side from sharing a file.
        file_ = stdfs::temp_directory_path() / ("pc_net_state_" + std::to_string(::getpid()) + ".json");
    }
    void TearDown() override
    {
        if (IsSkipped()) return;
        // Restores the address for later tests, as cases without a wire delete it. If it is still
        // there the command fails, and that is ignored.
        netns_test::ip("addr add 127.77.0.1/32 dev lo");
        ps::setup::wifi::unbindWlan();
        ::unsetenv("PRINTSUITE_WLAN");
        std::error_code ec;
        // The error_code form does not throw if the file was never written.
        stdfs::remove(file_, ec);
        setup_test::PackageRoot::TearDown();
    }
    void wlan(const std::string& text)
    {
        ps::setup::wifi::unbindWlan();
        std::ofstream(file_, std::ios::binary) << text;
        ::setenv("PRINTSUITE_WLAN", file_.c_str(), 1);
    }
    stdfs::path file_;
};

TEST_F(PcNetStateInNamespace, TheTableOfPcStates)
{
    struct Case {
        const char* name;
        bool wired;             // 127.77.0.1 on lo
        std::string wlanFile;
        const char* publisher;
        BYTE netAlive, onWifi, onPrinterAp;
        int ready;
        bool listed;            // the type-3 USB printer is offered
        BYTE wlanAdapter;
    };
    // A wire or a usable Wi-Fi is enough for the offer, so "protected key" is still listed through
    // its wire although onWifi is 0. With publisher VEXO the prefix is "VEXO-AP-", so
    // "Tavrin-AP-0C12" counts as an ordinary network; without a publisher the same name is the
    // printer's own and nothing is listed.
    const Case cases[] = {
        {"wired only", true, kNoInterface, "VEXO", 1, 0, 0, 0, true, 0},
        {"no network", false, kNoInterface, "VEXO", 0, 0, 0, 0, false, 0},
        {"home Wi-Fi without a wire", false, onNetwork("Home", false), "VEXO", 0, 1, 0, 1, true, 1},
        {"soft AP, no publisher", true, onNetwork("Tavrin-AP-0C12", false), "", 1, 1, 1, 1, false, 1},
        {"soft AP, publisher", true, onNetwork("VEXO-AP-0C12", false), "VEXO", 1, 1, 1, 1, false, 1},
        {"the other maker's prefix", true, onNetwork("Tavrin-AP-0C12", false), "VEXO", 1, 1, 0, 1, true, 1},
        {"protected key", true, onNetwork("Office", true), "VEXO", 1, 0, 0, 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is not checked: adding an address that is there, or deleting one that is
        // gone, fails but leaves the wanted state.
        netns_test::ip(c.wired ? "addr add 127.77.0.1/32 dev lo" : "addr del 127.77.0.1/32 dev lo");
        wlan(c.wlanFile);
        CDlg_MainManage main(u"English");
        ASSERT_TRUE(ps::setup::loadSetupCfgBytes(std::string("<SERTUP_INFO><manufacturer><Publisher>") + c.publisher +
                                                 "</Publisher></manufacturer></SERTUP_INFO>"));
        // Only types 3 and 4 can be offered, so the type-1 printer on USB001 must never appear in
        // the list.
        main.m_modelTypes = {{u"1", u"VEXO KRM7300ADN"}, {u"3", u"VEXO KRM7300DW"}};
        main.m_usbPrinters = {{u"VEXO KRM7300ADN", u"USB001", {}, {}, {}}, {u"VEXO KRM7300DW", u"USB002", {}, {}, {}}};
        // Neither 0 nor 1, so a call that left the value alone would be noticed.
        main.m_bPcWifiReady = 7;
        CDlg_InstallOneKey page(&main);
        page.CheckUsbPrinterConfigWifi();
        EXPECT_EQ(page.m_bPcNetAlive, c.netAlive);
        EXPECT_EQ(page.m_bPcOnWifi, c.onWifi);
        EXPECT_EQ(page.m_bPcOnPrinterAp, c.onPrinterAp);
        EXPECT_EQ(main.m_bPcWifiReady, c.ready);
        EXPECT_EQ(page.m_bHasWlanAdapter, c.wlanAdapter);
        // On the printer's own access point the filter returns before it looks at any model;
        // otherwise the type-3 model sets this to 1, even with no network.
        EXPECT_EQ(page.m_bUsbWifiModel, c.onPrinterAp ? 0 : 1);
        ASSERT_EQ(main.usbPrintWifi_Vec.size(), c.listed ? 1u : 0u);
        if (c.listed) EXPECT_EQ(main.usbPrintWifi_Vec[0].port, u"USB002");
        // The SSID is kept also when the key is protected; it is empty only without an interface.
        EXPECT_EQ(main.m_strWifiSsid.empty(), c.wlanFile == kNoInterface);
    }
}

}  // namespace
