// The installation page on the sample packages, driven on the virtual clock: the step layout of each
// connection kind, the bar by timer and by engine values, the stage pictures and texts, and the
// hand-over to the finish page only once both of the page's threads have ended.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>

#include "afx/app.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "module/library.h"
#include "setup/install_engine.h"
#include "setup_fixture.h"
#include "sync/mutex.h"
#include "ui/common_controls.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace {

using namespace ps::setup;
namespace test = ps::ui::test;

INT_PTR templateOnly(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The install mutex held by the test thread, so that the engine waits at its first step; released at
// the latest when the holder goes, before the page waits for its threads.
class HeldMutex {
public:
    HeldMutex() : m_handle(CreateMutexW(nullptr, FALSE, u"DoInstall")) { WaitForSingleObject(m_handle, INFINITE); }
    ~HeldMutex()
    {
        release();
        CloseHandle(m_handle);
    }
    void release()
    {
        if (m_held) ReleaseMutex(m_handle);
        m_held = false;
    }

private:
    HANDLE m_handle;
    bool m_held = true;
};

class InstallPage : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        ps::clock::useVirtual(133'000'000'000'000'000ull, ps::clock::Mode::Auto);
        usePackage("printer");
    }
    void TearDown() override
    {
        if (m_main) DestroyWindow(m_main);
        AfxSetResourceHandle(nullptr);
        if (m_language) FreeLibrary(m_language);
        ps::clock::useReal();
        PackageRoot::TearDown();
    }

    // The English language library in the package, current as the main window makes it, and a main
    // window for the page.
    void usePackage(const std::string& kind)
    {
        if (m_main) DestroyWindow(m_main);
        if (m_language) FreeLibrary(m_language);
        PackageRoot::usePackage(kind);
        auto folder = host(u"D:\\pkg\\Setup\\Res\\x64");
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::filesystem::path(SETUP_RES_DIR) / "SetupEnglish.dll.so", folder / "SetupEnglish.dll.so",
                                   std::filesystem::copy_options::overwrite_existing);
        m_language = LoadLibraryW(u"D:\\pkg\\Setup\\Res\\x64\\SetupEnglish.dll");
        ASSERT_NE(m_language, nullptr);
        AfxSetResourceHandle(m_language);
        m_main = CreateWindowExW(0, u"Static", u"main", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_main, nullptr);
    }

    InstallRequest request(int method, const char16_t* model)
    {
        InstallRequest r;
        r.m_szLanguage = u"English";
        r.m_szSuffix = u"enus";
        r.m_szProgramFiles = u"C:\\Program Files";
        r.m_szModel = model;
        r.m_nInstallMethod = method;
        r.m_modelTypes = packageModelTypes();
        r.m_hLangRes = m_language;
        if (method != 4) r.m_netInstallTargets.push_back({u"Office", u"127.0.0.1", u"IP_127.0.0.1", model});
        return r;
    }

    // Each control's place in the template, from dialog 133 made without the page.
    std::map<int, RECT> templateRects()
    {
        std::map<int, RECT> rects;
        HWND dialog = CreateDialogParamW(m_language, MAKEINTRESOURCEW(CDlg_Install::IDD), m_main, templateOnly, 0);
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) rects[GetDlgCtrlID(c)] = clientRect(dialog, c);
        DestroyWindow(dialog);
        return rects;
    }

    static RECT clientRect(HWND dialog, HWND control)
    {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // Shown by its own style: the page itself waits hidden until the main window places it.
    static bool shown(HWND page, int id) { return (GetWindowLongPtrW(GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE) != 0; }
    static int barPosition(HWND page) { return static_cast<int>(SendMessageW(GetDlgItem(page, 1028), PBM_GETPOS, 0, 0)); }
    static CPictureEx* picture(HWND page, int id) { return static_cast<CPictureEx*>(CWnd::FromHandlePermanent(GetDlgItem(page, id))); }

    // The page's own loop until it hands over: the clock jumps only while every thread waits on it.
    static bool runToFinish(const bool& finished)
    {
        MSG msg;
        while (!finished && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return finished;
    }
    // The same on a clock that moves only by the test: 10 ms at a time until the hand-over, within
    // half a minute of real time.
    static bool runToFinishByHand(const bool& finished)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!finished && std::chrono::steady_clock::now() < deadline) {
            test::pump();
            if (!finished) test::advance(10);
        }
        return finished;
    }

    HMODULE m_language = nullptr;
    HWND m_main = nullptr;
};

// The engine waits at its first step while the test holds the install mutex: the bar moves by timer
// alone, then by an engine value above it and never back. The clock moves only by the test's hand.
TEST_F(InstallPage, TheBarMovesByTimerAndOnlyForwardByEngineValues)
{
    ps::clock::useVirtual(133'000'000'000'000'000ull, ps::clock::Mode::Manual);
    bool finished = false;
    CDlg_Install page(request(2, u"VEXO KRM7300ADN"), m_main, [&] { finished = true; });
    HeldMutex held;
    ASSERT_TRUE(page.CreatePage());
    HWND hwnd = page.m_hWnd;
    EXPECT_FALSE(shown(hwnd, 1028));
    EXPECT_FALSE(shown(hwnd, 1045));
    // Code 11 comes first, before the engine waits; no time passes until it is handled.
    MSG msg;
    while (test::text(GetDlgItem(hwnd, 1044)) != u"Copying files..." && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EXPECT_TRUE(picture(hwnd, 1126)->IsGIF());
    EXPECT_EQ(barPosition(hwnd), 0);

    struct Row {
        int ticks;
        int position;
    } rows[] = {{1, 3}, {7, 21}, {10, 27}, {27, 61}, {30, 64}, {60, 94}, {61, 95}, {80, 95}};
    int ticks = 0;
    for (const Row& row : rows) {
        for (; ticks < row.ticks; ++ticks) test::advance(4500);
        EXPECT_EQ(barPosition(hwnd), row.position) << row.ticks << " ticks";
        EXPECT_EQ(page.progressValue(), row.position);
    }
    SendMessageW(hwnd, WM_INSTALL_NOTIFY, 1, 40);
    EXPECT_EQ(barPosition(hwnd), 95);
    SendMessageW(hwnd, WM_INSTALL_NOTIFY, 1, 99);
    EXPECT_EQ(barPosition(hwnd), 99);

    held.release();
    ASSERT_TRUE(runToFinishByHand(finished));
    EXPECT_EQ(barPosition(hwnd), 99);  // the engine's own values were all lower
    EXPECT_EQ(test::text(GetDlgItem(hwnd, 1044)), u"");
    EXPECT_FALSE(picture(hwnd, 1127)->IsGIF());
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsWindow(hwnd));
}

// Method 4 makes room for the Wi-Fi step by the fixed offsets; every other kind hides its mark,
// connector and label and leaves the template's places.
TEST_F(InstallPage, TheWifiStepMovesTheOthersAndOtherKindsHideIt)
{
    const std::map<int, RECT> placed = templateRects();
    const std::map<int, int> wifiMoves = {{1124, -22}, {1139, -22}, {1126, 90}, {1141, 90}, {1127, 15}, {1134, -60}, {1136, 52}};
    for (int method : {4, 2, 1}) {
        bool finished = false;
        InstallRequest r = request(method, u"VEXO KRM7300ADN");
        r.m_bInstallWithoutPrinter = 1;
        CDlg_Install page(std::move(r), m_main, [&] { finished = true; });
        HeldMutex held;
        ASSERT_TRUE(page.CreatePage());
        for (const auto& [id, rect] : placed) {
            RECT now = clientRect(page.m_hWnd, GetDlgItem(page.m_hWnd, id));
            auto move = wifiMoves.find(id);
            int dx = method == 4 && move != wifiMoves.end() ? move->second : 0;
            EXPECT_EQ(now.left, rect.left + dx) << "method " << method << " control " << id;
            EXPECT_EQ(now.right - now.left, rect.right - rect.left) << "method " << method << " control " << id;
            EXPECT_EQ(now.top, rect.top) << "method " << method << " control " << id;
            bool wifiPart = id == 1125 || id == 1135 || id == 1139;
            bool hiddenAtStart = id == 1028 || id == 1045;
            EXPECT_EQ(shown(page.m_hWnd, id), !hiddenAtStart && (method == 4 || !wifiPart))
                << "method " << method << " control " << id;
        }
        EXPECT_EQ(test::text(GetDlgItem(page.m_hWnd, 1139)), u"Set up Wi-Fi");
        EXPECT_EQ(test::text(GetDlgItem(page.m_hWnd, 1140)), u"Prepare");
        EXPECT_EQ(test::text(GetDlgItem(page.m_hWnd, 1141)), u"Copy files");
        EXPECT_EQ(test::text(GetDlgItem(page.m_hWnd, 1142)), u"Installing the drivers...");
        held.release();
        ASSERT_TRUE(runToFinish(finished)) << "method " << method;
    }
}

// With the bitmap library in use every step mark and connector finds its picture there.
TEST_F(InstallPage, TheStepPicturesComeFromTheBitmapLibrary)
{
    std::filesystem::copy_file(SETUP_BITMAPS, host(u"D:\\pkg\\Setup\\Bmprcx32.dll.so"));
    HMODULE bitmaps = LoadLibraryExW(u"D:\\pkg\\Setup\\Bmprcx32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(bitmaps, nullptr) << GetLastError();
    bool finished = false;
    InstallRequest r = request(4, u"VEXO KRM7300ADN");
    r.m_bInstallWithoutPrinter = 1;
    r.m_hBitmapRes = bitmaps;
    r.m_bUseBitmapRes = 1;
    {
        CDlg_Install page(std::move(r), m_main, [&] { finished = true; });
        HeldMutex held;
        ASSERT_TRUE(page.CreatePage());
        for (int id : {1124, 1125, 1126, 1127, 1134, 1135, 1136})
            EXPECT_GT(picture(page.m_hWnd, id)->GetSize().cx, 0) << "control " << id;
        held.release();
        ASSERT_TRUE(runToFinish(finished));
        EXPECT_GT(picture(page.m_hWnd, 1127)->GetSize().cx, 0);
        EXPECT_EQ(AfxGetResourceHandle(), m_language);
    }
    FreeLibrary(bitmaps);
}

// A multi-function package kind with no new-hardware wizard on screen: the closer makes all its 50
// passes of 150 ms, and the finish page waits for it although the engine ends earlier.
TEST_F(InstallPage, TheFinishPageWaitsForBothThreads)
{
    auto file = host(u"D:\\pkg\\Setup\\SetupCFG.xml");
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    std::string xml = text.str();
    xml.replace(xml.find("<Type>Printer</Type>"), 20, "<Type>1</Type>");
    std::ofstream(file) << xml;
    ASSERT_TRUE(loadSetupCfgFile(u"D:\\pkg\\Setup\\SetupCFG.xml"));
    ReadMultiFuncType();
    ASSERT_EQ(packageKind(), u"1");

    ULONGLONG finishedAt = 0;
    bool finished = false;
    CDlg_Install page(request(2, u"VEXO KRM7300ADN"), m_main, [&] {
        finishedAt = GetTickCount64();
        finished = true;
    });
    const ULONGLONG opened = GetTickCount64();
    ASSERT_TRUE(page.CreatePage());
    ASSERT_TRUE(runToFinish(finished));
    EXPECT_GE(finishedAt - opened, 50u * 150u);
}

}  // namespace
