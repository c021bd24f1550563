// The main window's small dialogs and services on the auto clock, in process: the refresh dialog's
// pause, the wait page's counter, the free-space threshold, the OCR package's size threshold, a
// printer plugged in while the more-methods page shows, the model list of dashed names and the
// finish page of two USB printers with their test pages.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "../../engine/tests/setup_fixture.h"
#include "base/debug.h"
#include "base/text.h"
#include "clock/time.h"
#include "jobsetup/queue_setup.h"
#include "setup/cfg_paths.h"
#include "smcommon/bitmap_dialog.h"
#include "spool/winspool.h"
#include "ui/common_controls.h"
#include "ui/uitest.h"
#include "wizard/finish_page.h"
#include "wizard/fresh_dialog.h"
#include "wizard/gif_show_dialog.h"
#include "wizard/main_manage.h"
#include "wizard/method_pages.h"
#include "wizard/services.h"
#include "wizard/setup_app.h"

extern char** environ;

namespace {

constexpr ps::clock::FileTime kStart = 133'631'183'700'000'000ULL;  // 2024-06-17 17:19:30 UTC

// The installer main window made and shown (headless) on the sample package, on the auto clock.
class LiveMainWindow : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        setup_test::PackageRoot::SetUp();
        stageResources(SETUP_RES_DIR, SETUP_BITMAPS);
        ::setenv("PRINTSUITE_TOKEN", "admin", 1);
        RegisterDialogClassAs(wizard::kMainWindowClass);  // as start-up does: template 138 names it
        ps::clock::useVirtual(kStart, ps::clock::Mode::Auto);
        ps::debug::clear();
        main = std::make_unique<CDlg_MainManage>(u"English");
        ASSERT_TRUE(main->Create(IDD_MAIN_MANAGE));
    }
    void TearDown() override
    {
        if (main && main->m_hWnd) main->DestroyWindow();
        main.reset();
        ps::clock::useReal();
        ::unsetenv("PRINTSUITE_TOKEN");
        ::unsetenv("PRINTSUITE_DISKFREE");
        AfxSetResourceHandle(AfxGetInstanceHandle());
        setup_test::PackageRoot::TearDown();
    }
    bool logged(const char* text) const { return ps::debug::contents().find(text) != std::string::npos; }

    // The package's configuration with every `from` replaced by `to`, reloaded, and a new main window
    // made on it.
    void rewriteConfig(const std::vector<std::pair<std::string, std::string>>& replacements)
    {
        const auto file = host(u"D:\\pkg\\Setup\\SetupCFG.xml");
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        std::string xml = text.str();
        for (const auto& [from, to] : replacements) {
            ASSERT_NE(xml.find(from), std::string::npos) << from;
            for (size_t at = xml.find(from); at != std::string::npos; at = xml.find(from, at + to.size())) xml.replace(at, from.size(), to);
        }
        std::ofstream(file) << xml;
        ASSERT_TRUE(ps::setup::loadSetupCfgFile(u"D:\\pkg\\Setup\\SetupCFG.xml"));
        main->DestroyWindow();
        main = std::make_unique<CDlg_MainManage>(u"English");
        ASSERT_TRUE(main->Create(IDD_MAIN_MANAGE));
    }

    std::unique_ptr<CDlg_MainManage> main;
};

TEST_F(LiveMainWindow, RefreshAfterSeveralFoundPrintersPausesThreeSecondsWithoutASearch)
{
    main->m_nInstallMethod = 4;
    CDlg_Fresh fresh(main.get());
    const ULONGLONG before = GetTickCount64();
    EXPECT_EQ(fresh.DoModal(), IDOK);
    EXPECT_EQ(GetTickCount64() - before, 3'000u);
    EXPECT_TRUE(logged("Sleep 3 s"));
    EXPECT_FALSE(logged("Nettype")) << "the refresh searched";
}

TEST_F(LiveMainWindow, WaitPageCounterWrapsAtOneHundredAndTen)
{
    main->ShowWaitPage();
    auto* wait = static_cast<CDlg_ShowWait*>(main->page(CDlg_MainManage::kShowWait));
    ASSERT_NE(wait, nullptr);
    HWND bar = ::GetDlgItem(wait->m_hWnd, 1105);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(::IsWindowVisible(bar));
    struct Case {
        int seconds;  // since the page was made, one tick a second
        LRESULT position;
    } cases[] = {{1, 10}, {10, 100}, {11, 0}, {12, 10}, {21, 100}, {22, 0}};
    int elapsed = 0;
    for (const Case& c : cases) {
        ps::ui::test::advance(static_cast<ULONGLONG>(c.seconds - elapsed) * 1000);
        elapsed = c.seconds;
        EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), c.position) << c.seconds << " s";
    }
    EXPECT_FALSE(::IsWindowVisible(bar));
}

TEST_F(LiveMainWindow, TwoHundredMegabytesFreeOnTheWindowsDriveAreEnough)
{
    struct Case {
        const char* free;
        int result;
    } cases[] = {{"209715200", 0}, {"209715201", 0}, {"209715199", 3}, {"0", 3}};
    for (const Case& c : cases) {
        ::setenv("PRINTSUITE_DISKFREE", c.free, 1);
        std::u16string drive;
        EXPECT_EQ(wizard::CheckDiskSpace(u"C:\\Windows", drive), c.result) << c.free;
        EXPECT_EQ(drive, u"C:");
        ps::debug::clear();
        EXPECT_EQ(main->CheckWindowsDiskSpace(), c.result == 0) << c.free;
        EXPECT_EQ(logged("MessageBox"), c.result != 0) << c.free;
    }
    std::u16string drive;
    EXPECT_EQ(wizard::CheckDiskSpace(u"", drive), 3);
}

// The OCR button on the finish page of a driver-only install: the package beside the program is
// opened only from 847,000,000 bytes on; a smaller one falls back to the download tool.
TEST_F(LiveMainWindow, OcrPackageOpenedFromItsSizeThresholdOn)
{
    struct Case {
        ULONGLONG size;
        bool opened;
    } cases[] = {{847'000'000, true}, {846'999'999, false}};
    for (const Case& c : cases) {
        // The package name follows the program's folder directly, as the package gives it.
        const auto package = host(u"D:\\pkg\\SetupVEXO_OCR_Setup.exe");
        std::filesystem::remove(package);
        std::ofstream(package).close();
        std::filesystem::resize_file(package, c.size);  // sparse: no disk space taken

        CDlg_MainManage finish(u"English");
        ASSERT_TRUE(finish.Create(IDD_MAIN_MANAGE));
        finish.m_bInstallWithoutPrinter = 1;
        finish.m_nCurPage = 7;
        finish.ShowInstallCompletePage();
        CDialog* page = finish.page(CDlg_MainManage::kInstallComplete);
        ASSERT_NE(page, nullptr);
        ps::debug::clear();
        ::SendMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(1115, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(page->m_hWnd, 1115)));
        EXPECT_EQ(logged("OCR File size exception!"), !c.opened) << c.size;
        EXPECT_EQ(logged("RUN Curl_DownLoadOCR.exe"), !c.opened) << c.size;
        EXPECT_TRUE(logged("\\SetupVEXO_OCR_Setup.exe")) << c.size;
        if (finish.m_hWnd) finish.DestroyWindow();
    }
}

TEST_F(LiveMainWindow, AnimatedHelpTextByModeWithTheWiFiSpellingOfType1700)
{
    const std::u16string usb = u"Connect the computer and the printer with a USB cable";
    const std::u16string wired = u"1. Make sure the computer is connected to the router by cable or Wi-Fi\r\n"
                                 u"2. Connect the printer to the same router with a network cable";
    const std::u16string wireless = u"1. Make sure the computer is connected to the router by cable or Wi-Fi\r\n"
                                    u"2. Connect the computer and the printer with a USB cable to set up the printer's Wi-Fi";
    auto joined = [](std::u16string text) {
        for (size_t at = text.find(u"Wi-Fi"); at != std::u16string::npos; at = text.find(u"Wi-Fi", at)) text.replace(at, 5, u"WiFi");
        return text;
    };
    struct Case {
        int mode;
        bool type1700;
        std::u16string text;
    } cases[] = {
        {0, false, usb}, {0, true, usb}, {1, false, wired}, {1, true, joined(wired)},
        {2, false, wireless}, {2, true, joined(wireless)}, {3, false, u""}, {-1, true, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(GifHelpText(c.mode, c.type1700), c.text) << c.mode << " " << c.type1700;
}

TEST_F(LiveMainWindow, UsbOnlyModelShowsOnlyTheUsbRow)
{
    main->ShowWindow(SW_SHOW);
    main->m_nCurPage = 1;
    main->ShowInstallForAllPage();
    HWND page = main->page(CDlg_MainManage::kInstallForAll)->m_hWnd;
    auto shown = [&](int id) { return ::IsWindowVisible(::GetDlgItem(page, id)) != FALSE; };
    struct Case {
        int model;  // 0: VEXO KRM7300ADN, type 1; 1: VEXO KRM7300DW, type 3
        bool wired, wireless;
    } cases[] = {{1, true, true}, {0, false, false}, {1, true, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ps::ui::test::select(::GetDlgItem(page, 1010), c.model));
        for (int id : {1011, 1034, 1036}) EXPECT_TRUE(shown(id)) << c.model << " " << id;
        for (int id : {1012, 1033, 1037}) EXPECT_EQ(shown(id), c.wired) << c.model << " " << id;
        for (int id : {1013, 1032, 1038}) EXPECT_EQ(shown(id), c.wireless) << c.model << " " << id;
        EXPECT_EQ(::SendDlgItemMessageW(page, 1011, BM_GETCHECK, 0, 0), BST_CHECKED) << c.model;
    }
}

// A fake USB printer of the chosen model, plugged in while the more-methods page shows: the device
// change it announces selects its model and takes its port, with nobody touching the page.
TEST_F(LiveMainWindow, PrinterPluggedInWhileMoreMethodsShowsSelectsItsModel)
{
    main->ShowWindow(SW_SHOW);
    main->m_nCurPage = 1;
    main->ShowInstallForAllPage();
    HWND models = ::GetDlgItem(main->page(CDlg_MainManage::kInstallForAll)->m_hWnd, 1010);
    ASSERT_NE(models, nullptr);
    ASSERT_EQ(::SendMessageW(models, CB_GETCURSEL, 0, 0), 0);  // VEXO KRM7300ADN

    std::string fake = FAKEPRINTER_PATH, port = "--port", usb = "USB002", hwidOption = "--hwid",
                hwid = "USB\\VID_3E1A&PID_6B2F\\7&1&0&USB002";
    char* argv[] = {fake.data(), port.data(), usb.data(), hwidOption.data(), hwid.data(), nullptr};
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&pid, fake.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The announcement comes from another process in real time.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::u16string(main->m_szPort) != u"USB002" && std::chrono::steady_clock::now() < give_up) {
        ps::ui::test::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(std::u16string(main->m_szPort), u"USB002");
    EXPECT_EQ(::SendMessageW(models, CB_GETCURSEL, 0, 0), 1);  // VEXO KRM7300DW
    EXPECT_TRUE(logged("nEventType 7"));
}

// Dashed model names are listed with spaces, and only when no entry begins with the converted text;
// the page's model selection takes a dashed name the same way. A listed dashed name is no record's
// exact name, so no type decides its rows.
TEST_F(LiveMainWindow, DashedModelNamesFollowTheListRule)
{
    ASSERT_NO_FATAL_FAILURE(rewriteConfig({{"    <Model_Info type=\"3\">VEXO KRM7300DW</Model_Info>\n",
                                            "    <Model_Info type=\"3\">VEXO KRM7300DW</Model_Info>\n"
                                            "    <Model_Info type=\"1\">VEXO-KRM7300</Model_Info>\n"
                                            "    <Model_Info type=\"1\">VEXO-QL-5100</Model_Info>\n"
                                            "    <Model_Info type=\"1\">vexo-ql-51</Model_Info>\n"
                                            "    <Model_Info type=\"1\">VEXO-QL-51000</Model_Info>\n"
                                            "    <Model_Info type=\"3\">VEXO KRM7300DW</Model_Info>\n"}}));
    main->ShowWindow(SW_SHOW);
    main->m_nCurPage = 1;
    main->ShowInstallForAllPage();
    auto* page = static_cast<CDlg_InstallForAll*>(main->page(CDlg_MainManage::kInstallForAll));
    ASSERT_NE(page, nullptr);
    HWND models = ::GetDlgItem(page->m_hWnd, 1010);
    std::vector<std::u16string> listed;
    for (int i = 0; i < ::SendMessageW(models, CB_GETCOUNT, 0, 0); ++i) {
        WCHAR text[260] = {};
        ::SendMessageW(models, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        listed.emplace_back(ps::wview(text));
    }
    // "VEXO KRM7300" begins an entry, "vexo ql 51" begins "VEXO QL 5100" (case ignored); the
    // duplicate without dashes stays; "VEXO QL 51000" is begun by no entry before it.
    const std::vector<std::u16string> expected = {u"VEXO KRM7300ADN", u"VEXO KRM7300DW", u"VEXO QL 5100", u"VEXO QL 51000",
                                                  u"VEXO KRM7300DW"};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(::SendMessageW(models, CB_GETCURSEL, 0, 0), 0);

    auto shown = [&](int id) { return ::IsWindowVisible(::GetDlgItem(page->m_hWnd, id)) != FALSE; };
    struct Case {
        const char16_t* model;  // as a found printer or a device change names it
        LRESULT selected;       // CB_ERR: nothing selected
        bool wired;             // the wired row (a type-1 record hides it)
    } cases[] = {
        {u"VEXO-QL-5100", 2, true},      // type 1, but the entry "VEXO QL 5100" is no record's name
        {u"vexo-ql-51000", 3, true},     // "VEXO QL 5100" is too short to begin with it
        {u"VEXO-KRM7300", 0, false},     // begins "VEXO KRM7300ADN", type 1
        {u"VEXO KRM7300DW", 1, true},
        {u"VEXO-XX", CB_ERR, true},      // no entry: nothing selected, all rows
    };
    for (const Case& c : cases) {
        page->SelectModel(c.model);
        EXPECT_EQ(::SendMessageW(models, CB_GETCURSEL, 0, 0), c.selected) << ps::to_utf8(c.model);
        for (int id : {1011, 1034, 1036}) EXPECT_TRUE(shown(id)) << ps::to_utf8(c.model) << " " << id;
        for (int id : {1012, 1033, 1037}) EXPECT_EQ(shown(id), c.wired) << ps::to_utf8(c.model) << " " << id;
        EXPECT_EQ(::SendDlgItemMessageW(page->m_hWnd, 1011, BM_GETCHECK, 0, 0), BST_CHECKED) << ps::to_utf8(c.model);
    }
}

// Two USB printers of models whose names hold none of the maker's model numbers: each queue takes its
// model's name, the finish page names both, and the test page goes to both queues in order, each a
// "Test Page" job on its printer, with one message box captioned with the second queue.
TEST_F(LiveMainWindow, TwoUsbPrintersAreNamedAndEachGetsATestPage)
{
    ASSERT_NO_FATAL_FAILURE(rewriteConfig({{"VEXO KRM7300ADN", "VEXO TRX5100ADN"}, {"VEXO KRM7300DW", "VEXO TRX5100DW"}}));
    const auto system32 = host(u"C:\\Windows\\System32");
    std::filesystem::create_directories(system32);
    std::filesystem::copy_file(RUNDLL32_PATH, system32 / "rundll32.exe", std::filesystem::copy_options::overwrite_existing);

    struct Printer {
        std::u16string model, port, queue;
        std::filesystem::path jobs;
        pid_t pid = -1;
    } printers[] = {{u"VEXO TRX5100ADN", u"USB001", u"USB Printer 1", {}}, {u"VEXO TRX5100DW", u"USB002", u"USB Printer 2", {}}};
    auto stopAll = [&] {
        for (Printer& p : printers)
            if (p.pid > 0) {
                kill(p.pid, SIGTERM);
                waitpid(p.pid, nullptr, 0);
                p.pid = -1;
            }
    };
    struct Stop {
        std::function<void()> run;
        ~Stop() { run(); }
    } stop{stopAll};
    for (Printer& p : printers) {
        std::string error;
        // The printer's queue as the engine left it, on the package's printer driver name.
        ASSERT_TRUE(jobsetup::setUpQueue({p.queue, ps::setup::cfgTextByKey(ps::setup::cfg::kPrinterQueue, p.model), RECDRV_FILE,
                                          RECUI_FILE, {}, p.port},
                                         &error))
            << error;
        p.jobs = root.host() / ps::to_utf8(p.port);
        std::filesystem::create_directories(p.jobs);
        const auto ready = p.jobs / "ready";
        std::string fake = FAKEPRINTER_PATH, portOption = "--port", port = ps::to_utf8(p.port), jobsOption = "--jobs", jobs = p.jobs.string();
        char* argv[] = {fake.data(), portOption.data(), port.data(), jobsOption.data(), jobs.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, ready.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(posix_spawn(&p.pid, fake.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        main->m_usbInstallPrinters.push_back({p.model, p.port, {}, {}, {}});
    }
    auto contents = [](const std::filesystem::path& file) {
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        return text.str();
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (Printer& p : printers)
        while (contents(p.jobs / "ready").find("ready") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "no fake printer on " << ps::to_utf8(p.port);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }

    main->m_nInstallMethod = 1;
    main->m_nCurPage = 7;
    main->ShowInstallCompletePage();
    CDialog* page = main->page(CDlg_MainManage::kInstallComplete);
    ASSERT_NE(page, nullptr);
    WCHAR names[512] = {};
    ::GetDlgItemTextW(page->m_hWnd, 1110, names, 512);
    EXPECT_NE(std::u16string_view(names).find(u"VEXO TRX5100ADN | VEXO TRX5100DW"), std::u16string_view::npos)
        << ps::to_utf8(ps::wview(names));
    for (const Printer& p : printers) {
        HANDLE queue = nullptr;
        std::u16string name = p.model;
        EXPECT_TRUE(OpenPrinterW(name.data(), &queue, nullptr)) << "the queue on " << ps::to_utf8(p.port) << " was not renamed";
        if (queue) ClosePrinter(queue);
    }

    ps::debug::clear();
    ::SendMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(1107, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(page->m_hWnd, 1107)));
    const std::string log = ps::debug::contents();
    const size_t first = log.find("printui.dll PrintUIEntry /n \"VEXO TRX5100ADN\" /k");
    const size_t second = log.find("printui.dll PrintUIEntry /n \"VEXO TRX5100DW\" /k");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
    size_t boxes = 0;
    for (size_t at = log.find("MessageBox("); at != std::string::npos; at = log.find("MessageBox(", at + 1)) ++boxes;
    EXPECT_EQ(boxes, 1u) << log;
    EXPECT_NE(log.find(") VEXO TRX5100DW: "), std::string::npos) << log;
    EXPECT_EQ(log.find("Send test page fail!"), std::string::npos) << log;

    // Each printer receives one job, the test page of its own queue.
    for (const Printer& p : printers) {
        const auto job = p.jobs / "job0001.prn";
        std::string data;
        while ((data = contents(job)).find("DrvEndDoc") == std::string::npos && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(data.find("DrvStartDoc doc=Test Page"), std::string::npos) << ps::to_utf8(p.port) << ": " << data.substr(0, 400);
        EXPECT_FALSE(std::filesystem::exists(p.jobs / "job0002.prn")) << ps::to_utf8(p.port);
    }
}

}  // namespace
