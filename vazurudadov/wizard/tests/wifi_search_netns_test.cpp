// The Wi-Fi progress page's search for the configured printer in a network namespace of the test's
// own: a printer answering SLP at the tool's address becomes the one printer to install, and a printer
// nobody finds leads through the question to search again, twelve attempts each, back to the one-key
// page. Run through tests/netns/in-netns.sh with PRINTSUITE_NETNS_TEST=1; elsewhere every case skips.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/message_box.h"
#include "base/text.h"
#include "clock/time.h"
#include "netns_guard.h"
#include "process/process.h"
#include "setup_fixture.h"
#include "smcommon/bitmap_dialog.h"
#include "ui/uitest.h"
#include "ui/window.h"
#include "wizard/main_manage.h"
#include "wizard/setup_app.h"
#include "wizard/wifi_pages.h"

namespace {

namespace uit = ps::ui::test;

// Counts overlapping matches too, because the search resumes one character after the last hit
// instead of after its end.
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class WifiSearchInNamespace : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from here, before the base fixture is set up, and TearDown must then
        // leave early as well.
        if (!netns_test::inPrivateNamespace()) GTEST_SKIP() << "needs a private network namespace (tests/netns/in-netns.sh)";
        setup_test::PackageRoot::SetUp();
        setenv("PRINTSUITE_TOKEN", "admin", 1);
        stageResources(SETUP_RES_DIR, SETUP_BITMAPS);
        const auto tools = host(u"D:\\pkg\\Setup\\x64");
        std::filesystem::create_directories(tools);
        std::filesystem::copy_file(FAKEWIFITOOL_PATH, tools / "WifiTool.exe");
        setenv("FAKEWIFITOOL_LOG", (root.host() / "wifitool.log").c_str(), 1);
        // The cases count texts in this shared log, so entries left from an earlier case would
        // spoil the counts.
        ps::debug::clear();
        ps::message_box::clearAnswers();
        RegisterDialogClassAs(wizard::kMainWindowClass);
        main = std::make_unique<CDlg_MainManage>(u"English");
        ASSERT_TRUE(main->Create(IDD_MAIN_MANAGE));
        main->ShowWindow(SW_SHOW);
        uit::pump();
        main->m_wifiConfigPrinters = {{u"VEXO KRM7300DW", u"USB001", {}, {}, {}}};
        // The name has 14 characters, so 15 copies its terminating NUL too.
        std::copy_n(u"VEXO KRM7300DW", 15, main->m_szModel);
    }
    void TearDown() override
    {
        if (IsSkipped()) return;
        // The check matters: with peer_ still at -1, kill would signal every process the user may
        // reach, not a single child. The waitpid after it reaps the peer.
        if (peer_ > 0) {
            ::kill(peer_, SIGTERM);
            ::waitpid(peer_, nullptr, 0);
        }
        main.reset();
        g_wifiTool.close();
        netns_test::ip("addr add 127.77.0.1/32 dev lo");
        netns_test::ip("addr del 127.77.0.2/32 dev lo");
        unsetenv("FAKEWIFITOOL_LOG");
        unsetenv("FAKEWIFITOOL_SCRIPT");
        unsetenv("PRINTSUITE_TOKEN");
        unsetenv("PRINTSUITE_NET");
        ps::message_box::clearAnswers();
        ps::clock::useReal();
        AfxSetResourceHandle(AfxGetInstanceHandle());
        setup_test::PackageRoot::TearDown();
    }
    // The printer's SLP side on 127.77.0.2, answering with one reply for the model.
    void startPeer(int port)
    {
        ASSERT_TRUE(netns_test::ip("addr add 127.77.0.2/32 dev lo"));
        // The wait below looks for this file, so no search starts before the peer is up.
        const std::string ready = (root.host() / "peer.ready").string();
        peer_ = ::fork();
        if (peer_ == 0) {
            // This is the child. execlp returns only on failure, and _exit then ends the child
            // before it can run the rest of the tests.
            const std::string portText = std::to_string(port);
            ::execlp("python3", "python3", SLP_PEER, "127.77.0.2", portText.c_str(), ready.c_str(),
                     "pad:140:(printer-name=Office-3 East),(MDL:KRM7300DW;CMD:ACL),(x-mac-addr=02C0DE112233),(x-ip-addr=127.77.0.2)",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Python starts slowly on a busy machine.
        for (int i = 0; i < 3000 && !std::filesystem::exists(ready); ++i) ::usleep(10'000);
        // The wait lasts at most 3000 steps of 10 ms, about 30 seconds. A peer that could not
        // start shows up here.
        ASSERT_TRUE(std::filesystem::exists(ready));
    }

    std::unique_ptr<CDlg_MainManage> main;
    pid_t peer_ = -1;
};

TEST_F(WifiSearchInNamespace, APrinterAnsweringAtTheToolsAddressIsTheOneToInstall)
{
    // The port comes from the process id, to keep test processes running side by side apart:
    // process 43210 gets 20000 + 3210 = 23210.
    const int port = 20000 + ::getpid() % 20000;
    startPeer(port);
    // The search must use the same port as the peer, so both take it from this one variable.
    setenv("PRINTSUITE_NET", ("bcast4=127.77.0.2,group6=::1,slp-port=" + std::to_string(port) + ",snmp-port=9").c_str(), 1);
    ps::clock::useVirtual(133'631'183'700'000'000ULL, ps::clock::Mode::Auto);
    Dlg_Wificonfig page(main.get());
    // The address nobody answers goes first, while the target list is still empty. After a hit,
    // the check for an empty list would prove nothing.
    ps::setup::WifiResult elsewhere{0, "127.77.0.3", ""};
    EXPECT_FALSE(page.SearchConfiguredPrinter(elsewhere));
    EXPECT_TRUE(main->m_netInstallTargets.empty());
    ps::setup::WifiResult result{0, "127.77.0.2", ""};
    ASSERT_TRUE(page.SearchConfiguredPrinter(result));
    ASSERT_EQ(main->m_netInstallTargets.size(), 1u);
    const auto& target = main->m_netInstallTargets[0];
    EXPECT_EQ(target.address, u"127.77.0.2");
    // The queue name is the model name with a number appended, while modelKey stays the bare model
    // name.
    EXPECT_EQ(target.queueName, u"VEXO KRM7300DW 0001");
    EXPECT_EQ(target.modelKey, u"VEXO KRM7300DW");
    EXPECT_NE(ps::debug::contents().find("Search Ipv4 First:127.77.0.2"), std::string::npos);
}

// The whole page: the tool reports status 0 with the peer's address, the first search finds it, and
// the page hands over to the install page with that one printer. The install page itself is only
// recorded: its engine would go on installing after the test.
TEST_F(WifiSearchInNamespace, StatusZeroWithTheAnsweringAddressLeadsToTheInstallPageWithOneTarget)
{
    const int port = 20000 + ::getpid() % 20000;
    startPeer(port);
    setenv("PRINTSUITE_NET", ("bcast4=127.77.0.2,group6=::1,slp-port=" + std::to_string(port) + ",snmp-port=9").c_str(), 1);
    setenv("FAKEWIFITOOL_SCRIPT", "status=0,ipv4=127.77.0.2", 1);
    ps::clock::useVirtual(133'631'183'700'000'000ULL, ps::clock::Mode::Auto);
    std::vector<CDlg_MainManage::Slot> shown;
    // Returning true takes the page over, so it is only recorded. Returning false lets the dialog
    // show the other pages as usual, including the Wi-Fi page under test.
    main->m_pageHook = [&shown](CDlg_MainManage::Slot slot) {
        if (slot != CDlg_MainManage::kInstall && slot != CDlg_MainManage::kOneKey) return false;
        shown.push_back(slot);
        return true;
    };
    // A target from an earlier search must be replaced, not added to: the list holds one entry at
    // the end, with the peer's address.
    main->m_netInstallTargets = {{u"earlier", u"127.77.0.9", u"", u"VEXO KRM7300DW"}};
    main->m_strWifiSsid = u"home";
    main->m_nWifiMode = 3;
    // The loop below takes a value other than 3 as the sign that the page was left, so it has to
    // be 3 before the page is shown.
    main->m_nCurPage = 3;
    main->ShowPage(3);
    bool left = false;
    // The tool is a real process that the virtual clock cannot hurry, so each round without a page
    // change also sleeps 2 ms of real time.
    for (int i = 0; i < 3000 && !left; ++i) {
        left = uit::runUntil([this] { return main->m_nCurPage != 3; }, 1'000, 500);
        if (!left) ::usleep(2'000);
    }
    ASSERT_TRUE(left);
    EXPECT_EQ(main->m_nCurPage, 6);
    EXPECT_EQ(shown, std::vector<CDlg_MainManage::Slot>{CDlg_MainManage::kInstall});
    ASSERT_EQ(main->m_netInstallTargets.size(), 1u);
    const auto& target = main->m_netInstallTargets[0];
    EXPECT_EQ(target.address, u"127.77.0.2");
    EXPECT_EQ(target.queueName, u"VEXO KRM7300DW 0001");
    EXPECT_EQ(target.modelKey, u"VEXO KRM7300DW");
    EXPECT_FALSE(::IsWindowVisible(main->page(CDlg_MainManage::kWificonfig)->m_hWnd));
    const std::string log = ps::debug::contents();
    // The first attempt succeeds, so there is one lookup and no question.
    EXPECT_EQ(count(log, "***GetHostnameByIP***"), 1u);
    EXPECT_EQ(count(log, "Search again?"), 0u);
}

TEST_F(WifiSearchInNamespace, NoPrinterFoundAsksOnceThenGivesUpAfterTwelveMoreAttempts)
{
    // No local IPv4 address: every search attempt ends at once and fails.
    ASSERT_TRUE(netns_test::ip("addr del 127.77.0.1/32 dev lo"));
    setenv("PRINTSUITE_NET", "bcast4=127.77.0.2,group6=::1,slp-port=9,snmp-port=9", 1);
    setenv("FAKEWIFITOOL_SCRIPT", "status=0,ipv4=127.77.0.9", 1);
    // The answer must be queued before the page runs, since the question comes up while the loop
    // below pumps messages.
    ps::message_box::queueAnswer(IDOK);  // search again
    ps::clock::useVirtual(133'631'183'700'000'000ULL, ps::clock::Mode::Auto);
    main->m_strWifiSsid = u"home";
    main->m_nWifiMode = 3;
    // Taken after the switch to the virtual clock, so that both readings come from the same clock.
    const ULONGLONG before = GetTickCount64();
    main->m_nCurPage = 3;
    main->ShowPage(3);
    bool left = false;
    for (int i = 0; i < 2000 && !left; ++i) {
        left = uit::runUntil([this] { return main->m_nCurPage != 3; }, 1'000, 500);
        if (!left) ::usleep(2'000);
    }
    ASSERT_TRUE(left);
    const std::string log = ps::debug::contents();
    // Twelve attempts before the question and twelve after the answer to search again.
    EXPECT_EQ(count(log, "***GetHostnameByIP***"), 24u);
    EXPECT_EQ(count(log, ": No printer was found. Search again?\n"), 1u);
    // The line break right after the full stop sets this closing text apart from the question,
    // which goes on with "Search again?".
    EXPECT_EQ(count(log, ": No printer was found.\n"), 1u);
    EXPECT_LT(log.find("Search again?"), log.rfind(": No printer was found.\n"));
    // The 24 attempts must take at least 9 seconds each, 216 seconds in all, which pass on the
    // virtual clock.
    EXPECT_GE(GetTickCount64() - before, 24u * 9'000u);
    EXPECT_EQ(main->m_nCurPage, 8);
    // SetUp put one printer in this list, so giving up has to empty it.
    EXPECT_TRUE(main->m_wifiConfigPrinters.empty());
}

}  // namespace
