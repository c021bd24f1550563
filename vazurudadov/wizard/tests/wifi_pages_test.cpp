// The printer's Wi-Fi pages in a live main window: the input page's encryptions, limits and OK rule,
// its wireless information request to a fake printer, and the progress page against fakewifitool
// (the tool's fields, each status's message, the time limit) on the virtual clock.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "base/debug.h"
#include "base/message_box.h"
#include "base/text.h"
#include "clock/time.h"
#include "device/device_table.h"
#include "fake_printer.h"
#include "hex.h"
#include "process/process.h"
#include "setup/setup_cfg.h"
#include "setup_fixture.h"
#include "smcommon/bitmap_dialog.h"
#include "ui/controls.h"
#include "ui/uitest.h"
#include "ui/window.h"
#include "wizard/main_manage.h"
#include "wizard/setup_app.h"
#include "wizard/wifi_pages.h"

namespace {

namespace uit = ps::ui::test;

// As on the other pages, the numbers have to agree with the dialog resource.
constexpr int IDC_SSID = 1062;
constexpr int IDC_ENCRYPTION = 1078;
constexpr int IDC_PASSWORD = 1080;
constexpr int IDC_PRINT_INFO = 1087;
// A fixed start for the virtual clock, so that runs do not depend on the time of day.
constexpr ps::clock::FileTime kStart = 133'631'183'700'000'000ULL;

// The pages run in a real main window and start a real child process. The test steers that process
// through two environment variables: FAKEWIFITOOL_SCRIPT chooses how it ends, and FAKEWIFITOOL_LOG
// names the file where it records its arguments.
class WifiPages : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        setup_test::PackageRoot::SetUp();
        setenv("PRINTSUITE_TOKEN", "admin", 1);
        stageResources(SETUP_RES_DIR, SETUP_BITMAPS);
        const auto tools = host(u"D:\\pkg\\Setup\\x64");
        std::filesystem::create_directories(tools);
        // The fake tool is put in the package's x64 folder under the name WifiTool.exe, so the
        // pages start it by their usual path.
        std::filesystem::copy_file(FAKEWIFITOOL_PATH, tools / "WifiTool.exe");
        log_ = root.host() / "wifitool.log";
        // A child process receives the environment as it is at its start, so this has to be set
        // before a page launches the tool.
        setenv("FAKEWIFITOOL_LOG", log_.c_str(), 1);
        ps::debug::clear();
        ps::message_box::clearAnswers();
    }
    void TearDown() override
    {
        // A tool told to hang is still running here. It is ended while its handle is open, then
        // the window goes, and the handles are closed last.
        if (g_wifiTool.process) TerminateProcess(g_wifiTool.process, 1);
        main.reset();
        g_wifiTool.close();
        unsetenv("FAKEWIFITOOL_LOG");
        unsetenv("FAKEWIFITOOL_SCRIPT");
        unsetenv("PRINTSUITE_TOKEN");
        ps::message_box::clearAnswers();
        // The clock is process-wide. Without this the next test would begin on virtual time.
        ps::clock::useReal();
        AfxSetResourceHandle(AfxGetInstanceHandle());
        setup_test::PackageRoot::TearDown();
    }
    // Sets an element of the package's SetupCFG before the main window reads it.
    void cfg(const std::string& tag, const std::string& value)
    {
        const auto path = host(u"D:\\pkg\\Setup\\SetupCFG.xml");
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        std::string xml = text.str();
        const size_t open = xml.find("<" + tag + ">");
        ASSERT_NE(open, std::string::npos) << tag;
        // Skips the opening tag: its name plus two characters for the angle brackets, so 9 for
        // WPAMode. The value runs from here to the closing tag. An empty element is a range of
        // length zero, which lets a value be emptied and filled again later.
        const size_t from = open + tag.size() + 2;
        xml.replace(from, xml.find("</" + tag + ">", from) - from, value);
        std::ofstream(path, std::ios::binary) << xml;
    }
    void open(const char16_t* language = u"English")
    {
        RegisterDialogClassAs(wizard::kMainWindowClass);
        main = std::make_unique<CDlg_MainManage>(language);
        ASSERT_TRUE(main->Create(IDD_MAIN_MANAGE));
        // The pages end on the one-key page; its searches are not what these tests are about.
        main->m_pageHook = [](CDlg_MainManage::Slot slot) { return slot == CDlg_MainManage::kOneKey; };
        main->ShowWindow(SW_SHOW);
        uit::pump();
        // One USB printer is preset, because the input page works on this list. A test that needs
        // another port or no printer changes it after open().
        main->m_wifiConfigPrinters = {{u"VEXO KRM7300DW", u"USB001", {}, {}, {}}};
    }
    // Needs open() first. The page is used without a null check, so ShowWifiInputPage must have
    // created it.
    HWND inputPage()
    {
        main->ShowWifiInputPage();
        uit::pump();
        return main->page(CDlg_MainManage::kWifiInput)->m_hWnd;
    }
    static std::vector<std::u16string> items(HWND combo)
    {
        std::vector<std::u16string> out;
        const auto count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // CB_GETLBTEXT is given no buffer size, so an entry must fit in 63 characters and the
            // terminator.
            WCHAR text[64] = {};
            ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.emplace_back(text);
        }
        return out;
    }
    // The tool's argument vector as fakewifitool logged it: lines "NAME LENGTH:VALUE".
    std::vector<std::string> toolArguments() const
    {
        std::ifstream in(log_, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> out;
        size_t at = 0;
        while (at < text.size()) {
            // Each record is read by its length, not by its line end, so values with blanks,
            // quotes or line breaks come back whole. For "arg 6:USB001" the blank is at 3, the
            // colon at 5, the value starts at 6, and the next record begins at 5 + 1 + 6 + 1 = 13,
            // behind the line break.
            const size_t blank = text.find_first_of(" \n", at);
            if (blank == std::string::npos) break;
            const std::string name = text.substr(at, blank - at);
            // A name followed directly by a line break has no value and is skipped.
            if (text[blank] == '\n') {
                at = blank + 1;
                continue;
            }
            const size_t colon = text.find(':', blank);
            const size_t length = std::stoul(text.substr(blank + 1, colon - blank - 1));
            if (name == "arg") out.push_back(text.substr(colon + 1, length));
            at = colon + 1 + length + 1;
        }
        return out;
    }
    // Runs the queue and the clock until the progress page has gone; the tool is a real process, so
    // real time passes between the steps of the clock.
    bool untilProgressPageLeft(ULONGLONG stepMs)
    {
        // Gives up after 1000 rounds with 5 ms of real sleep between them, so a tool that never
        // answers makes the test fail and not hang.
        for (int i = 0; i < 1000; ++i) {
            if (uit::runUntil([this] { return main->m_nCurPage != 3; }, stepMs, stepMs / 2)) return true;
            ::usleep(5'000);
        }
        return false;
    }
    // m_nCurPage has to be 3 before the wait starts. The wait ends as soon as it is anything else,
    // so with another value it would succeed at once.
    void runProgressPage()
    {
        main->m_nCurPage = 3;
        main->ShowPage(3);
        EXPECT_TRUE(untilProgressPageLeft(200));
    }
    // Looks for the box in the debug output. The line break after the text makes sure that the
    // message ends there, so a longer message with the same beginning does not match. Older
    // messages count too until the output is cleared.
    bool boxShown(const std::string& text) const { return ps::debug::contents().find(": " + text + "\n") != std::string::npos; }

    std::unique_ptr<CDlg_MainManage> main;
    std::filesystem::path log_;
};

TEST_F(WifiPages, InputPageOffersTheEncryptionsOfTheWpaModeAndLimitsWepKeys)
{
    // Must precede open(), since the offered encryptions follow from this setting.
    cfg("WPAMode", "14");
    open(u"Simplified_Chinese");
    HWND page = inputPage();
    HWND combo = uit::control(page, IDC_ENCRYPTION);
    HWND password = uit::control(page, IDC_PASSWORD);
    EXPECT_EQ(items(combo), (std::vector<std::u16string>{u"WPA/WPA2", u"WEP", u"无"}));
    EXPECT_FALSE(::IsWindowEnabled(uit::control(page, IDOK)));
    // 40 characters are typed and 32 remain, the limit of a network name.
    uit::type(uit::control(page, IDC_SSID), std::u16string(40, u's'));
    EXPECT_EQ(uit::text(uit::control(page, IDC_SSID)).size(), 32u);
    EXPECT_FALSE(::IsWindowEnabled(uit::control(page, IDOK))) << "WPA without a password";

    ASSERT_TRUE(uit::select(combo, 1));  // WEP
    // The limit depends on the encryption: 30 characters are cut to 26 for WEP, and 70 to 64 for
    // WPA/WPA2 below.
    uit::type(password, std::u16string(30, u'a'));
    EXPECT_EQ(uit::text(password).size(), 26u);
    EXPECT_TRUE(::IsWindowEnabled(uit::control(page, IDOK)));
    ASSERT_TRUE(uit::select(combo, 0));  // back to WPA/WPA2: the WEP key goes
    EXPECT_TRUE(uit::text(password).empty());
    uit::type(password, std::u16string(70, u'b'));
    EXPECT_EQ(uit::text(password).size(), 64u);

    ASSERT_TRUE(uit::select(combo, 2));  // none: no password asked
    EXPECT_FALSE(::IsWindowVisible(password));
    EXPECT_TRUE(::IsWindowEnabled(uit::control(page, IDOK)));
}

TEST_F(WifiPages, PrintWirelessInformationSendsTheConfiguredParameterAndReadsNothing)
{
    cfg("SsidAclCmd", "7");
    fakeprinter::FakePrinter printer(fakeprinter::FakePrinter::Options{});
    const std::u16string path = fakeprinter::registerInterface(1, false, false);
    ASSERT_FALSE(path.empty());
    // Held in an optional so that the server can start after its endpoint is known and be ended by
    // reset() at a chosen point.
    std::optional<fakeprinter::FakePrinterServer> server;
    server.emplace(printer, ps::device::endpointOf(path));
    ASSERT_TRUE(server->listening());
    open();
    HWND page = inputPage();
    uit::click(uit::control(page, IDC_PRINT_INFO));
    uit::pump();
    ASSERT_TRUE(printer.waitForConversations(1));
    const std::string exitLine = setup_test::hexText("\x1b%-12345X@PJL ENTER LANGUAGE=ACL\r\n");
    const std::string exit = setup_test::hexText("\x1b%-12345X");
    // The configured 7 appears as 0007 at the end of the command. It is followed by 20 hex zeros,
    // which are ten zero bytes, and the whole is framed by the language switch and the exit
    // sequence.
    EXPECT_EQ(printer.conversations().at(0), exitLine + "00acff840007" + std::string(20, '0') + exit);
    EXPECT_TRUE(boxShown("The wireless information page has been sent to the printer"));

    // A port that is no USB port: nothing is sent.
    main->m_wifiConfigPrinters = {{u"VEXO KRM7300DW", u"LPT1:", {}, {}, {}}};
    uit::click(uit::control(page, IDC_PRINT_INFO));
    uit::pump();
    EXPECT_TRUE(boxShown("Connect the printer and the computer with the USB cable supplied."));
    // Still the one connection from the first click, so the refused port did not lead to another.
    EXPECT_EQ(printer.opens(), 1);
    server.reset();
}

TEST_F(WifiPages, OkHandsTheSettingsToTheToolAndAFailureClearsThem)
{
    ps::clock::useVirtual(kStart, ps::clock::Mode::Auto);
    setenv("FAKEWIFITOOL_SCRIPT", "status=3", 1);
    open();
    HWND page = inputPage();
    // A quote and a trailing backslash, together with the leading and double blanks of the
    // password, are what a command line easily changes. The tool has to receive both strings
    // exactly as typed.
    uit::type(uit::control(page, IDC_SSID), u"a\"b\\");
    uit::type(uit::control(page, IDC_PASSWORD), u" two  blanks");
    // Set to 1 beforehand so that the check after the click proves that OK cleared it.
    main->m_bMonitorRunning = 1;
    uit::click(uit::control(page, IDOK));
    EXPECT_EQ(main->m_bMonitorRunning, 0);
    ASSERT_TRUE(untilProgressPageLeft(200));
    EXPECT_EQ(toolArguments(), (std::vector<std::string>{"VEXO KRM7300DW", "English", "1", "USB001", "a\"b\\", "3", " two  blanks"}));
    // The network name may be logged, the password may not. The search is for its inner part, so
    // that it is found whatever stands around it.
    EXPECT_EQ(ps::debug::contents().find("two  blanks"), std::string::npos) << "the password reached the debug output";
    EXPECT_NE(ps::debug::contents().find("Input Wifi Ssid:a\"b\\"), std::string::npos);
    EXPECT_TRUE(boxShown("No printer is connected by USB. Connect it and install again."));
    EXPECT_EQ(main->m_nCurPage, 8);
    EXPECT_TRUE(main->m_strWifiSsid.empty());
    // -1 means that no mode is chosen; the network name and the printer list are emptied with it.
    EXPECT_EQ(main->m_nWifiMode, -1);
    EXPECT_TRUE(main->m_wifiConfigPrinters.empty());
}

TEST_F(WifiPages, EachToolStatusShowsItsMessage)
{
    struct Case {
        const char* script;
        const char* support;  // the package's WIFISUPPORT
        const char* message;
        bool keepsSettings;
    };
    // Status 2 occurs twice because its message depends on WIFISUPPORT. Status 6 is the one case
    // that keeps the settings. A tool that ends without a status is treated like status 7.
    const Case cases[] = {
        {"status=1", "5G", "No printer was found.", false},
        {"status=2", "5G", "This printer supports 5 GHz wireless networks.", false},
        {"status=2", "", "Wi-Fi configuration failed. Please install again.", false},
        {"status=4", "5G", "This PC is not connected to Wi-Fi. Connect it and install again.", false},
        {"status=5", "5G", "The printer is busy. Please try again later.", false},
        {"status=6", "5G", "The wireless configuration failed.", true},
        {"status=7", "5G", "The configuration could not be read. Please install again or choose another way.", false},
        {"silent", "5G", "The configuration could not be read. Please install again or choose another way.", false},
    };
    ps::clock::useVirtual(kStart, ps::clock::Mode::Auto);
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The last two cases expect the same message. Without clearing, the output of the first
        // would satisfy the second.
        ps::debug::clear();
        setenv("FAKEWIFITOOL_SCRIPT", c.script, 1);
        cfg("WIFISUPPORT", c.support);
        // The main window is already open and does not read the file again, so the changed value
        // has to be loaded here.
        ASSERT_TRUE(ps::setup::loadSetupCfgFile(u"D:\\pkg\\Setup\\SetupCFG.xml"));
        // Most outcomes clear the printer and the settings, so they are filled in anew for each
        // case.
        main->m_wifiConfigPrinters = {{u"VEXO KRM7300DW", u"USB001", {}, {}, {}}};
        main->m_strWifiSsid = u"home";
        main->m_nWifiMode = 3;
        main->m_strWifiPassword = u"pw";
        runProgressPage();
        EXPECT_TRUE(boxShown(c.message)) << ps::debug::contents();
        EXPECT_EQ(main->m_nCurPage, 8);
        EXPECT_EQ(main->m_strWifiSsid.empty(), !c.keepsSettings);
        EXPECT_EQ(main->m_wifiConfigPrinters.empty(), !c.keepsSettings);
        g_wifiTool.close();
    }
}

TEST_F(WifiPages, AToolPastTheTimeLimitEndsThePageWithTheReadFailure)
{
    // In manual mode time moves only when the test advances it, so the limit cannot pass before
    // the tool has started and written its log.
    ps::clock::useVirtual(kStart, ps::clock::Mode::Manual);
    setenv("FAKEWIFITOOL_SCRIPT", "hang", 1);
    open();
    main->m_strWifiSsid = u"home";
    main->m_nWifiMode = 3;
    const ULONGLONG before = GetTickCount64();
    main->m_nCurPage = 3;
    main->ShowPage(3);
    while (!std::filesystem::exists(log_)) ::usleep(10'000);  // the tool runs
    // Allows 300 seconds of virtual time, more than the 240 seconds the page must wait at least.
    ASSERT_TRUE(uit::runUntil([this] { return main->m_nCurPage != 3; }, 300'000, 1'000));
    EXPECT_GE(GetTickCount64() - before, 240'000u);
    EXPECT_TRUE(boxShown("The configuration could not be read. Please install again or choose another way."));
    // The box is the same as for an unreadable result; this line shows that the time limit was the
    // cause.
    EXPECT_NE(ps::debug::contents().find("CallWifiExe timeout"), std::string::npos);
    EXPECT_TRUE(main->m_strWifiSsid.empty());
    EXPECT_EQ(main->m_nWifiMode, -1);
}

}  // namespace

namespace {

TEST_F(WifiPages, QuestionPageRunsTheToolsOwnDialogOrGoesOn)
{
    open();
    // Removes the printer preset by open(), which is why the tool is given EMPTY in place of a
    // port.
    main->m_wifiConfigPrinters.clear();
    // 15 is the 14 characters of the name and its terminator.
    std::copy_n(u"VEXO KRM7300DW", 15, main->m_szModel);
    main->m_nCurPage = 2;
    main->ShowPage(2);
    uit::pump();
    HWND page = main->page(CDlg_MainManage::kAskWifi)->m_hWnd;
    EXPECT_EQ(uit::checkState(uit::control(page, 1047)), BST_CHECKED);
    // Yes: the tool in mode 0 with no USB printer; setup waits for it and comes back.
    uit::click(uit::control(page, 1020));
    uit::pump();
    EXPECT_EQ(toolArguments(), (std::vector<std::string>{"VEXO KRM7300DW", "English", "0", "EMPTY"}));
    EXPECT_TRUE(::IsWindowVisible(main->m_hWnd));
    EXPECT_EQ(g_wifiTool.process, nullptr) << "the tool's handles are closed";
    EXPECT_EQ(main->m_bWifiToolUsed, 1);

    // Back: the more-methods page.
    uit::click(uit::control(page, 1019));
    uit::pump();
    EXPECT_EQ(main->m_nCurPage, 1);
    EXPECT_FALSE(::IsWindowVisible(page));
    ASSERT_NE(main->page(CDlg_MainManage::kInstallForAll), nullptr);
    EXPECT_TRUE(::IsWindowVisible(main->page(CDlg_MainManage::kInstallForAll)->m_hWnd));
}

}  // namespace
