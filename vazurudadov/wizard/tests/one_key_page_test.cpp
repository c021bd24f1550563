// The one-key page in the main window: the buttons' states and tooltips as results arrive, where a
// press leads, and the page's threads running beside the UI thread on the list mutex.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "afx/app.h"
#include "base/handle.h"
#include "clock/time.h"
#include "nls/locale.h"
#include "setup_fixture.h"
#include "smcommon/bitmap_dialog.h"
#include "sync/wait.h"
#include "ui/message_loop.h"
#include "ui/window.h"
#include "wizard/main_manage.h"
#include "wizard/list_lock.h"
#include "wizard/one_key_page.h"
#include "wizard/setup_app.h"

using ps::setup::NetPrinterInfo;
using ps::setup::UsbPrinterInfo;
using State = OneKeyButtonState;

namespace {

// Drives the one-key page inside a real main window. The fixture opens the page with or without
// its search threads; a test then fills the main window's lists, posts the message a search would
// send, reads the button states and tooltips, and presses a button. A hook records which page the
// window was asked to show. The lists must be filled before the message is posted, because its
// handler reads them.
constexpr int kUsb = 1070, kWired = 1071, kWifi = 1072;

// The key fills two fields, and every record made here has the same MAC, so tests tell printers
// apart by address and name.
NetPrinterInfo netPrinter(const char16_t* address, const char16_t* name = u"", const char16_t* key = u"VEXO KRM7300DW")
{
    return {key, address, name, u"02C0DE123456", key, 0};
}

class OneKeyPage : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        setup_test::PackageRoot::SetUp();
        stageResources(SETUP_RES_DIR, SETUP_BITMAPS);
        setenv("PRINTSUITE_TOKEN", "admin", 1);
        // Nothing answers there: the searches run and find nothing.
        setenv("PRINTSUITE_NET", "bcast4=127.0.0.1,group6=::1,slp-port=9,snmp-port=9", 1);
        ps::clock::useVirtual(133'000'000'000'000'000ull, ps::clock::Mode::Auto);
    }
    void TearDown() override
    {
        // main is still null when a test fails before open() builds it. The searches are told to
        // stop before the window they post to is destroyed.
        if (main) {
            main->StopMonitor();
            main->DestroyWindow();
            main.reset();
        }
        // The virtual clock and PRINTSUITE_NET belong to the whole process and would otherwise
        // leak into later tests.
        ps::clock::useReal();
        unsetenv("PRINTSUITE_NET");
        AfxSetResourceHandle(AfxGetInstanceHandle());
        setup_test::PackageRoot::TearDown();
    }

    // The main window with its one-key page shown; without threads the lists are the test's own,
    // with usbOnly the USB search runs and the network lists stay the test's.
    void open(bool threads, bool usbOnly = false)
    {
        RegisterDialogClassAs(wizard::kMainWindowClass);
        main = std::make_unique<CDlg_MainManage>(u"English");
        ASSERT_TRUE(main->Create(IDD_MAIN_MANAGE, nullptr));
        // The one-key and agreement pages are left to the main window by the false; any other slot
        // is only noted in `shown` and answered with true, so a press can be checked by where it
        // leads. The hook must be in place before ShowPage.
        main->m_pageHook = [this](CDlg_MainManage::Slot slot) {
            if (slot == CDlg_MainManage::kOneKey || slot == CDlg_MainManage::kAgreement) return false;
            shown.push_back(slot);
            return true;
        };
        // Both flags are set before ShowPage, since showing the page is what starts the threads.
        // m_bUsbRechecked at 1 holds back the USB search and m_bMonitorRunning at 1 the network
        // search; usbOnly leaves the first at 0, so only the USB thread starts.
        if (!threads) {
            main->m_bUsbRechecked = usbOnly ? 0 : 1;
            main->m_bMonitorRunning = 1;
        }
        main->m_nCurPage = 8;
        main->ShowPage(8);
        page = static_cast<CDlg_InstallOneKey*>(main->page(CDlg_MainManage::kOneKey));
        ASSERT_NE(page, nullptr);
        page->ShowWindow(SW_SHOW);
    }
    // Posts and then empties the queue, so the handler has finished when the test reads the page
    // again.
    void post(UINT message, WPARAM wParam)
    {
        ::PostMessageW(page->m_hWnd, message, wParam, 0);
        pump();
    }
    // Sends the page the command a click would cause, whatever the enabled state of the button, so
    // a press that must lead nowhere has to be turned down by the page's own handler.
    void press(int button)
    {
        ::PostMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(page->m_hWnd, button)));
        pump();
    }
    static void pump()
    {
        MSG msg;
        // Messages posted by the handlers themselves are dispatched too, as the loop ends only on
        // an empty queue.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    std::optional<CDlg_MainManage::Slot> lastShown() const
    {
        // back() on an empty vector is undefined; nullopt makes the comparison with a slot fail
        // cleanly instead.
        if (shown.empty()) return std::nullopt;
        return shown.back();
    }

    std::unique_ptr<CDlg_MainManage> main;
    // Borrowed from main, so it is valid only until TearDown resets main.
    CDlg_InstallOneKey* page = nullptr;
    std::vector<CDlg_MainManage::Slot> shown;
};

// USB and wired settle on their own messages, while Wi-Fi keeps searching on an empty wireless
// list until kSearchPassEnded arrives. Presses on the settled buttons then show no page and leave
// the page number at 8.
TEST_F(OneKeyPage, NothingFoundLeavesUsbAndWiredNotConnectedAndWifiSearchingUntilThePassEnds)
{
    open(false);
    for (int button : {kUsb, kWired, kWifi}) EXPECT_EQ(page->buttonState(button), State::Searching);
    post(WM_USB_SEARCH_DONE, 0);
    post(WM_NET_SEARCH_DONE, kWiredListChanged);
    post(WM_NET_SEARCH_DONE, kWirelessListChanged);
    EXPECT_EQ(page->buttonState(kUsb), State::NotConnected);
    EXPECT_EQ(page->buttonState(kWired), State::NotConnected);
    EXPECT_EQ(page->buttonState(kWifi), State::Searching);
    EXPECT_EQ(page->buttonTip(kUsb), u"Connect the computer and the printer with a USB cable");
    post(WM_NET_SEARCH_DONE, kSearchPassEnded);
    EXPECT_EQ(page->buttonState(kWifi), State::NotConnected);
    EXPECT_EQ(page->m_bFirstPassDone, 1);
    for (int button : {kUsb, kWired, kWifi}) press(button);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(main->m_nCurPage, 8);
}

TEST_F(OneKeyPage, OneUsbPrinterOnUsb002InstallsOnUsb002)
{
    open(false);
    main->m_usbPrinters = {{u"VEXO KRM7300DW", u"USB002", {}, {}, {}}};
    // Starts at 1 so that the 0 expected below proves the press resets it.
    main->m_bWifiToolUsed = 1;
    post(WM_USB_SEARCH_DONE, 0);
    EXPECT_EQ(page->buttonState(kUsb), State::Found);
    EXPECT_EQ(page->buttonTip(kUsb), u"VEXO KRM7300DW(USB)");
    press(kUsb);
    EXPECT_EQ(lastShown(), CDlg_MainManage::kInstall);
    EXPECT_EQ(std::u16string(main->m_szPort), u"USB002");
    EXPECT_EQ(std::u16string(main->m_szModel), u"VEXO KRM7300DW");
    ASSERT_EQ(main->m_usbInstallPrinters.size(), 1u);
    EXPECT_EQ(main->m_usbInstallPrinters[0].port, u"USB002");
    EXPECT_EQ(main->m_nCurPage, 6);
    EXPECT_EQ(main->m_nInstallMethod, 1);
    EXPECT_EQ(main->m_bUsbInstall, 1);
    EXPECT_EQ(main->m_bWifiToolUsed, 0);
    // open() set this to 1; a press that leads to the install page ends the searches.
    EXPECT_EQ(main->m_bMonitorRunning.load(), 0);
}

// The same press with the list filled by the page's own USB search: fakeprinter, another process,
// is the model's printer on USB002.
TEST_F(OneKeyPage, UsbSearchFindsTheFakePrinterOnUsb002AndThePressInstallsThere)
{
    const std::string out = (root.host() / "fake.out").string();
    std::string fake = FAKEPRINTER_PATH, port = "--port", usb = "USB002", hwidOption = "--hwid",
                hwid = "USB\\VID_3E1A&PID_6B2F\\7&1&0&USB002";
    // posix_spawn takes non-const char pointers and a closing null, hence the named strings, which
    // have to live until the call is made.
    char* argv[] = {fake.data(), port.data(), usb.data(), hwidOption.data(), hwid.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output goes to a file that the test can poll for the word "ready".
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, fake.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Ends and reaps the child however the test is left, also when an ASSERT returns early.
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } reaper{pid};
    const auto ready = [&out] {
        // The file is opened afresh on each call, so output that was incomplete last time is read
        // again from its start.
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {}).find("ready") != std::string::npos;
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ready() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ready()) << "fakeprinter did not start";

    // Opened only once the printer is ready, because showing the page starts the USB search.
    open(false, true);
    ASSERT_NE(page->m_hUsbThread, nullptr);
    EXPECT_EQ(page->m_hNetThread, nullptr);
    MSG msg;
    bool usbDone = false;
    while (!usbDone && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Noted before the dispatch, but the loop ends after it, so the page has handled the
        // result by then. GetMessageW returns 0 on WM_QUIT, which ends the loop as well.
        usbDone = msg.hwnd == page->m_hWnd && msg.message == WM_USB_SEARCH_DONE;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(page->m_hUsbThread, nullptr);
    {
        // The lock covers only the reading and is released before the press runs the page's
        // handlers on this thread.
        wizard::ListLock lock(page->m_hListMutex, "test");
        ASSERT_EQ(main->m_usbPrinters.size(), 1u);
        EXPECT_EQ(main->m_usbPrinters[0].model, u"VEXO KRM7300DW");
        EXPECT_EQ(main->m_usbPrinters[0].port, u"USB002");
    }
    EXPECT_EQ(page->buttonState(kUsb), State::Found);
    EXPECT_EQ(page->buttonTip(kUsb), u"VEXO KRM7300DW(USB)");
    press(kUsb);
    EXPECT_EQ(lastShown(), CDlg_MainManage::kInstall);
    EXPECT_EQ(std::u16string(main->m_szPort), u"USB002");
    EXPECT_EQ(std::u16string(main->m_szModel), u"VEXO KRM7300DW");
    ASSERT_EQ(main->m_usbInstallPrinters.size(), 1u);
    EXPECT_EQ(main->m_usbInstallPrinters[0].port, u"USB002");
    EXPECT_EQ(main->m_nCurPage, 6);
}

TEST_F(OneKeyPage, OneWiredPrinterInstallsWithAPnetPortAndTwoOpenTheSelectPageInModeOne)
{
    // Discovery mode "1" for the model, as the package's own is.
    const auto cfg = host(u"D:\\pkg\\Setup\\SetupCFG.xml");
    std::string text;
    {
        std::ifstream in(cfg);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string perModel = "<NetPrinter ID=\"VEXO KRM7300DW\">2</NetPrinter>";
    // Without a match, find gives npos and replace would throw; this fails with a readable message
    // instead.
    ASSERT_NE(text.find(perModel), std::string::npos);
    text.replace(text.find(perModel), perModel.size(), "<NetPrinter ID=\"VEXO KRM7300DW\">1</NetPrinter>");
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the window is opened.
    std::ofstream(cfg) << text;
    open(false);
    main->m_NetIPInfo = {netPrinter(u"127.77.0.2", u"office")};
    post(WM_NET_SEARCH_DONE, kWiredListChanged);
    EXPECT_EQ(page->buttonState(kWired), State::Found);
    // 14 characters of model, 12 of bracketed address, the line break and "If" make 30; the rest
    // of the tooltip is not compared.
    EXPECT_EQ(page->buttonTip(kWired).substr(0, 30), u"VEXO KRM7300DW(127.77.0.2)\r\nIf");
    // A refused or repeated decision never keeps an earlier choice.
    main->m_netInstallTargets = {{u"old", u"old", u"", u"old"}};
    press(kWired);
    EXPECT_EQ(lastShown(), CDlg_MainManage::kInstall);
    ASSERT_EQ(main->m_netInstallTargets.size(), 1u);
    const auto& target = main->m_netInstallTargets[0];
    EXPECT_EQ(target.queueName, u"VEXO KRM7300DW");
    EXPECT_EQ(target.address, u"127.77.0.2");  // the package installs by address
    EXPECT_EQ(target.portName, u"PNET001");
    EXPECT_EQ(target.modelKey, u"VEXO KRM7300DW");
    EXPECT_EQ(main->m_nInstallMethod, 2);

    shown.clear();
    // Set again because the install press ended the searches; the check at the end can then show
    // that opening the select page leaves them running.
    main->m_bMonitorRunning = 1;
    // Same model, but another address: this counts as a second printer.
    main->m_NetIPInfo.push_back(netPrinter(u"127.77.0.3"));
    post(WM_NET_SEARCH_DONE, kWiredListChanged);
    EXPECT_EQ(page->buttonTip(kWired), u"Several printers were found; press here to choose yours");
    press(kWired);
    EXPECT_EQ(lastShown(), CDlg_MainManage::kSelectPrinter);
    EXPECT_EQ(main->m_nInstallMethod, 2);
    EXPECT_EQ(main->m_bMonitorRunning.load(), 1);  // the searches go on under the select page
}

TEST_F(OneKeyPage, OneWirelessAndOneWifiCapableUsbPrinterOpenTheSelectPageInModeTwo)
{
    open(false);
    main->m_WifiIPInfo = {netPrinter(u"127.77.0.4", u"lab")};
    main->usbPrintWifi_Vec = {{u"VEXO KRM7300DW", u"USB001", u"127.77.0.9", {}, u"desk"}};
    post(WM_NET_SEARCH_DONE, kWirelessListChanged);
    EXPECT_EQ(page->buttonState(kWifi), State::Found);
    EXPECT_EQ(page->buttonTip(kWifi), u"Several printers were found; press here to choose yours");
    press(kWifi);
    EXPECT_EQ(lastShown(), CDlg_MainManage::kSelectPrinter);
    EXPECT_EQ(main->m_nInstallMethod, 4);
}

// Until the first pass ends, a press only shows the wait page and is remembered in
// m_bWifiClickPending; no printer is chosen yet. The end of the pass clears the flag and repeats
// the press without the user, and only then is m_wifiConfigPrinters filled.
TEST_F(OneKeyPage, WifiPressBeforeTheFirstPassWaitsAndPressesAgainWhenItEnds)
{
    open(false);
    main->usbPrintWifi_Vec = {{u"VEXO KRM7300DW", u"USB003", {}, {}, {}}};
    post(WM_NET_SEARCH_DONE, kWirelessListChanged);
        // The sample package's printer type writes "Wi-Fi" as "WiFi".
    EXPECT_EQ(page->buttonTip(kWifi).substr(0, 22), u"VEXO KRM7300DW(WiFi)\r\n");
    press(kWifi);
    EXPECT_EQ(lastShown(), CDlg_MainManage::kShowWait);
    EXPECT_EQ(page->m_bWifiClickPending, 1);
    EXPECT_TRUE(main->m_wifiConfigPrinters.empty());
    // The pass ends: the press comes again; the PC is on no Wi-Fi, so the input page asks for one.
    post(WM_NET_SEARCH_DONE, kSearchPassEnded);
    EXPECT_EQ(page->m_bWifiClickPending, 0);
    EXPECT_EQ(lastShown(), CDlg_MainManage::kWifiInput);
    ASSERT_EQ(main->m_wifiConfigPrinters.size(), 1u);
    EXPECT_EQ(main->m_wifiConfigPrinters[0].port, u"USB003");
}

TEST_F(OneKeyPage, UsbPrinterThatAnswersWirelessLeavesTheWifiListAndOneWithoutHostNameStays)
{
    open(false);
    main->m_WifiIPInfo = {netPrinter(u"127.77.0.5", u"desk"), netPrinter(u"127.77.0.6", u"")};
    main->usbPrintWifi_Vec = {{u"VEXO KRM7300DW", u"USB001", {}, {}, u"desk"}, {u"VEXO KRM7300DW", u"USB002", {}, {}, {}}};
    post(WM_NET_SEARCH_DONE, kWirelessListChanged);
    ASSERT_EQ(main->usbPrintWifi_Vec.size(), 1u);
    EXPECT_EQ(main->usbPrintWifi_Vec[0].port, u"USB002");
}

// The threads on the list mutex beside the UI thread: two passes that find nothing, the USB search,
// the lists read under the lock meanwhile, then the stop that lets the last pass end and joins.
TEST_F(OneKeyPage, ThreadsRunPassesBesideTheUiThreadAndStopAfterTheirPass)
{
    open(true);
    ASSERT_NE(page->m_hNetThread, nullptr);
    ASSERT_NE(page->m_hMonitorThread, nullptr);
    int passes = 0;
    bool usbDone = false;
    MSG msg;
    // Waits for two ended passes, which shows that the network thread goes on after its first, and
    // for the USB result; the two can come in any order.
    while ((passes < 2 || !usbDone) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == page->m_hWnd && msg.message == WM_NET_SEARCH_DONE && msg.wParam == kSearchPassEnded) ++passes;
        if (msg.hwnd == page->m_hWnd && msg.message == WM_USB_SEARCH_DONE) usbDone = true;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // Taken after the dispatch and freed at the end of each turn, so GetMessageW never blocks
        // while the lock holds up the search threads.
        wizard::ListLock lock(page->m_hListMutex, "test");
        EXPECT_TRUE(main->m_NetIPInfo.empty());
    }
    EXPECT_EQ(page->m_hUsbThread, nullptr);  // closed when its result was handled
    EXPECT_EQ(page->buttonState(kWifi), State::NotConnected);
    main->StopMonitor();
    // The monitor ends at once; the network thread after its pass, which the page joins on its 10.
    EXPECT_EQ(WaitForSingleObject(page->m_hMonitorThread, INFINITE), WAIT_OBJECT_0);
    // No messages are handled during these waits, so both threads have to end without an answer
    // from this one.
    EXPECT_EQ(WaitForSingleObject(page->m_hNetThread, INFINITE), WAIT_OBJECT_0);
}

}  // namespace
