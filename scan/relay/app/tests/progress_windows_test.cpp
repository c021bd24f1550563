// The progress window on its own thread and the manual-duplex prompt, with the English resource library.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "afx/afxwin.h"
#include "base/debug.h"
#include "base/text.h"
#include "module/library.h"
#include "progress_windows.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/controls.h"
#include "ui/window.h"

namespace scanrelay {
namespace {

bool eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

std::u16string text(HWND window, int id)
{
    WCHAR buffer[128] = {};
    ::GetDlgItemTextW(window, id, buffer, 128);
    return buffer;
}

class ProgressWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources_ = LoadLibraryW(u"uipakenus.dll");
        ASSERT_NE(resources_, nullptr);
        AfxSetResourceHandle(resources_);
        ps::debug::clear();
    }
    void TearDown() override
    {
        AfxSetResourceHandle(nullptr);
        FreeLibrary(resources_);
    }
    HMODULE resources_ = nullptr;
};

TEST_F(ProgressWindows, PercentReplacesEveryZeroAndCancelHidesAtTheEnd)
{
    int stops = 0;
    auto* progress = new CProgressDlg({u"Push Scan", false, [&] { ++stops; }});
    HWND window = progress->Window();
    ASSERT_NE(window, nullptr);  // up when the constructor returns
    EXPECT_EQ(text(window, 8005), u"Scanning page: 0%");
    progress->NewPage();
    progress->Step(45);
    EXPECT_TRUE(eventually([&] { return text(window, 8005) == u"Scanning page: 45%"; })) << ps::to_utf8(text(window, 8005));
    EXPECT_EQ(text(window, 8009), u"1");
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(window, IDCANCEL)));
    progress->Step(100);
    EXPECT_TRUE(eventually([&] { return !::IsWindowVisible(::GetDlgItem(window, IDCANCEL)); }));
    // Cancel: the count, the button's text and the immediate stop; later steps change nothing.
    ::SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(progress->Cancelled());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(text(window, IDCANCEL), u"Cancelling...");
    progress->Step(60);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(text(window, 8005), u"Scanning page: 60%");
    IUnknown* unknown = nullptr;
    EXPECT_EQ(progress->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(progress->QueryInterface(IID_IStream, reinterpret_cast<void**>(&unknown)), E_NOINTERFACE);
    EXPECT_EQ(progress->Release(), 1u);
    EXPECT_EQ(progress->Release(), 0u);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_NE(ps::debug::contents().find("End Progress Dialog"), std::string::npos);
}

TEST_F(ProgressWindows, OnlyTheScannerClosesTheManualDuplexPrompt)
{
    // Closed from another thread while it shows; the user's keys and close box do nothing.
    std::thread watcher([&] {
        HWND prompt = nullptr;
        eventually([&] { return (prompt = ::FindWindowW(u"#32770", u"Manual duplex")) != nullptr; });
        ::SendMessageW(prompt, WM_COMMAND, IDCANCEL, 0);
        ::SendMessageW(prompt, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(::IsWindow(prompt));
        HideManualDuplexDlg();
    });
    ShowManualDuplexDlg(nullptr);
    watcher.join();
    // A close that came before the prompt was up closes it at once.
    HideManualDuplexDlg();
    ShowManualDuplexDlg(nullptr);
    std::string log = ps::debug::contents();
    EXPECT_NE(log.find("ShowManualDuplexDlg()"), std::string::npos);
    EXPECT_NE(log.find("HideManualDuplexDlg()"), std::string::npos);
}

}  // namespace
}  // namespace scanrelay
