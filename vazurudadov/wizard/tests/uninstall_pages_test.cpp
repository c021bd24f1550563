// The uninstaller main window in process on the sample package, with the engine on its worker
// thread: the progress page, closing while it runs, the hand-over to the finish page, and the end of
// a complete removal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "afx/app.h"
#include "base/debug.h"
#include "base/message_box.h"
#include "clock/time.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"
#include "setup_fixture.h"
#include "smcommon/bitmap_dialog.h"
#include "ui/common_controls.h"
#include "ui/menu.h"
#include "ui/uitest.h"
#include "ui/window.h"
#include "wizard/setup_app.h"
#include "wizard/uninstall_main.h"
#include "wizard/uninstall_pages.h"

namespace {

namespace test = ps::ui::test;
constexpr const char16_t* kFolder = u"C:\\Windows\\System32\\VEXO\\krm7300\\Uninstall";

class UnistallMainManage : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        setup_test::PackageRoot::SetUp();
        ::setenv("PRINTSUITE_TOKEN", "admin", 1);
        ps::clock::useVirtual(133'000'000'000'000'000ull, ps::clock::Mode::Auto);
        // What the installer leaves in the uninstaller's folder.
        const auto folder = host(kFolder);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(host(u"D:\\pkg\\Setup\\SetupCFG.xml"), folder / "SetupCFG.xml");
        std::filesystem::copy_file(std::filesystem::path(SETUP_RES_DIR) / "SetupEnglish.dll.so", folder / "SetupEnglish.dll.so");
        ps::setup::setProgramPath(std::u16string(kFolder) + u"\\setup.exe");
        RegisterDialogClassAs(wizard::kMainWindowClass);
        ps::message_box::clearAnswers();
        ps::message_box::clearRecords();
        ps::debug::clear();
    }
    void TearDown() override
    {
        ps::clock::useReal();
        ::unsetenv("PRINTSUITE_TOKEN");
        AfxSetResourceHandle(AfxGetInstanceHandle());
        setup_test::PackageRoot::TearDown();
    }

    static bool closeItemGreyed(HWND main)
    {
        return (::GetMenuState(::GetSystemMenu(main, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }
};

// Delete all on a package with no queue: the close button does nothing while the engine runs; its
// last message brings the finish page with the bar at 100 and the close item enabled again. Closing
// then asks about the restart (Cancel: none), removes the uninstaller's folder and leaves the script
// for after the end.
TEST_F(UnistallMainManage, DeleteAllRunsTheEngineToTheFinishPageAndAsksAboutARestart)
{
    CDlg_UnistallMainManage main;
    ASSERT_EQ(std::u16string(main.m_szLanguage), u"English");
    ASSERT_EQ(main.m_models.size(), 3u);
    ASSERT_TRUE(main.Create(IDD_UNINSTALL_MAIN, nullptr));
    main.ShowWindow(SW_SHOW);
    CDlg_Unistall* selection = main.selectionPage();
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(selection->printers().empty());
    EXPECT_FALSE(::IsWindowEnabled(test::control(selection->m_hWnd, 1052)));
    EXPECT_FALSE(::IsWindowEnabled(test::control(selection->m_hWnd, 1051)));

    test::click(test::control(selection->m_hWnd, 1));
    ASSERT_EQ(main.m_nUninstallPage, 1);
    CDlg_UinstallDoing* progress = main.progressPage();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(closeItemGreyed(main.m_hWnd));
    EXPECT_FALSE(selection->IsWindowVisible());
    EXPECT_EQ(test::text(test::control(progress->m_hWnd, 1047)), u"Uninstalling, please wait...");
    // The engine's messages wait in the queue: the window is still in state 1 here.
    main.SendMessage(WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindowVisible(main.m_hWnd));
    EXPECT_TRUE(ps::message_box::records().empty());

    MSG msg;
    while (main.m_nUninstallPage != 2 && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EXPECT_FALSE(progress->running());
    EXPECT_EQ(SendMessageW(test::control(progress->m_hWnd, 1027), PBM_GETPOS, 0, 0), 100);
    EXPECT_FALSE(progress->IsWindowVisible());
    ASSERT_NE(main.finishPage(), nullptr);
    EXPECT_TRUE(main.finishPage()->IsWindowVisible());
    EXPECT_EQ(test::text(test::control(main.finishPage()->m_hWnd, 1)), u"Finish");
    EXPECT_FALSE(closeItemGreyed(main.m_hWnd));

    ps::message_box::queueAnswer(IDCANCEL);
    test::click(test::control(main.finishPage()->m_hWnd, 1));
    test::pump();
    const auto boxes = ps::message_box::records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"The computer must restart to finish removing the software. Restart now?");
    EXPECT_EQ(boxes[0].caption, u"VEXO KRM7300 Setup");
    EXPECT_EQ(ps::debug::contents().find("ExitWindowsEx"), std::string::npos);
    EXPECT_TRUE(main.selfDeletePending());
    EXPECT_EQ(main.m_hLangRes, nullptr);
    EXPECT_FALSE(std::filesystem::exists(host(kFolder) / "SetupEnglish.dll.so"));
    EXPECT_FALSE(std::filesystem::exists(host(u"C:\\Windows\\System32\\VEXO")));
    main.DestroyWindow();
}

// Delete all waits for the engine also when the window goes first.
TEST_F(UnistallMainManage, APageThatGoesWhileTheEngineRunsWaitsForIt)
{
    auto main = std::make_unique<CDlg_UnistallMainManage>();
    ASSERT_TRUE(main->Create(IDD_UNINSTALL_MAIN, nullptr));
    test::click(test::control(main->selectionPage()->m_hWnd, 1));
    ASSERT_TRUE(main->progressPage()->running());
    main->DestroyWindow();
    main.reset();
    EXPECT_FALSE(std::filesystem::exists(host(u"C:\\Windows\\System32\\VEXO")));
}

// Delete-one is available exactly while the list holds two or more rows and one of them is selected,
// as the list's click finds it.
TEST_F(UnistallMainManage, DeleteOneIsAvailableExactlyWhileOneRowIsSelected)
{
    CDlg_UnistallMainManage main;
    ASSERT_TRUE(main.Create(IDD_UNINSTALL_MAIN, nullptr));
    HWND page = main.selectionPage()->m_hWnd;
    HWND list = test::control(page, 1052);
    struct Case {
        int rows;
        std::vector<int> selected;
        bool available;
    } cases[] = {{1, {}, false}, {1, {0}, false}, {2, {}, false}, {2, {1}, true}, {2, {0, 1}, false}, {3, {2}, true}, {3, {0, 2}, false}};
    for (const Case& c : cases) {
        SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
        for (int row = 0; row < c.rows; ++row) {
            std::u16string name = u"Queue " + std::u16string(1, static_cast<char16_t>(u'A' + row));
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.pszText = name.data();
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        for (int row : c.selected) {
            LVITEMW state{};
            state.stateMask = LVIS_SELECTED;
            state.state = LVIS_SELECTED;
            SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
        }
        NMITEMACTIVATE click{};
        click.hdr.hwndFrom = list;
        click.hdr.idFrom = 1052;
        click.hdr.code = NM_CLICK;
        SendMessageW(page, WM_NOTIFY, 1052, reinterpret_cast<LPARAM>(&click));
        EXPECT_EQ(::IsWindowEnabled(test::control(page, 1051)) != 0, c.available) << c.rows << " rows, " << c.selected.size() << " selected";
    }
    main.DestroyWindow();
}

}  // namespace
