// The progress window on its own thread: its texts, the frame order on the virtual clock, right-to-left
// layout, an OCR pass that ends at once, and a thread that cannot be made.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/debug.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "image_save.h"
#include "language.h"
#include "progress_window.h"
#include "sync/thread.h"
#include "ui/dialog.h"
#include "ui/paint.h"
#include "ui/window.h"

namespace scanbench {
namespace {

class ProgressWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ps::clock::useVirtual(ps::clock::FileTime{133'000'000'000'000'000ULL}, ps::clock::Mode::Auto);
        ps::debug::clear();
        g_progressFinished = false;
    }
    void TearDown() override
    {
        g_stopProgress = true;
        waitFinished();
        ps::clock::useReal();
        g_bRightToLeft = false;
    }
    static void waitFinished()
    {
        while (!g_progressFinished) Sleep(10);
    }
    static HWND waitWindow()
    {
        HWND window = nullptr;
        while (!(window = FindWindowW(u"#32770", u"Img txt recog"))) Sleep(5);
        return window;
    }
    static std::vector<unsigned> frames()
    {
        std::vector<unsigned> drawn;
        const std::string text = ps::debug::contents();
        const std::regex line("ProgressThread: frame (\\d+)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
            drawn.push_back(std::stoul((*it)[1]));
        return drawn;
    }

    ps::fs::ScopedTestRoot root_;
};

TEST_F(ProgressWindow, ShowsItsTextsAndDrawsTheFramesInOrder)
{
    ASSERT_EQ(StartProgressThread(), 1);
    HWND window = waitWindow();
    WCHAR text[64] = {};
    GetDlgItemTextW(window, IDC_PROGRESS_TEXT, text, 64);
    EXPECT_EQ(std::u16string(text), u"Img processing…");
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & 0x403000, 0);
    while (frames().size() < 23) Sleep(16);
    g_stopProgress = true;
    waitFinished();
    EXPECT_FALSE(IsWindow(window));
    const std::vector<unsigned> drawn = frames();
    // Frame 0 first, then the twenty frames in order, wrapping to the first again.
    ASSERT_GE(drawn.size(), 23u);
    EXPECT_EQ(drawn[0], 150u);
    for (size_t i = 1; i < 23; ++i) EXPECT_EQ(drawn[i], kProgressFrames[(i - 1) % 20]) << i;
}

TEST_F(ProgressWindow, ArabicLaysTheWindowOutRightToLeft)
{
    g_bRightToLeft = true;
    ps::debug::clear();
    ASSERT_EQ(StartProgressThread(), 1);
    HWND window = waitWindow();
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & 0x403000, 0x403000);
}

TEST_F(ProgressWindow, AnOcrPassThatEndsAtOnceLeavesFrameZero)
{
    ASSERT_EQ(StartProgressThread(), 1);
    g_stopProgress = true;
    waitFinished();
    EXPECT_EQ(frames(), std::vector<unsigned>{150u});
}

TEST_F(ProgressWindow, ThreadThatCannotStartCountsAsFinished)
{
    ps::sync::failNextCreateThread();
    EXPECT_EQ(StartProgressThread(), 255);
    EXPECT_TRUE(g_progressFinished);   // the after-scan wait does not hang
}

}  // namespace
}  // namespace scanbench

namespace scanbench {
namespace {

TEST(ImageStatic, WhiteStaysTransparentAndTheArcIsDrawn)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 48, 48);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 48, 48};
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    FillRect(dc, &all, red);
    CImageStaticUpgrade frame;
    frame.SetBitmap(150);   // the arc from 0 to 90 degrees: the lower-right quarter of the ring
    frame.DrawBitmap(dc);
    EXPECT_EQ(GetPixel(dc, 24, 24), RGB(200, 0, 0));    // the centre is white in the frame: transparent
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(dc, 24 + 12, 24 + 12), RGB(0x40, 0x40, 0x40));   // on the arc
    EXPECT_EQ(GetPixel(dc, 24 - 12, 24 - 12), RGB(200, 0, 0));          // the ring's other side is not drawn yet
    SelectObject(dc, old);
    DeleteObject(red);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace scanbench
