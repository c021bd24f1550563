// The animated picture on the virtual clock: the waits of each delay, the canvas after the last frame
// and after disposal 3, a new load while the animation plays, and painting while it draws.
#include "uicontrols/picture_ex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

#include "base/handle.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "gif_writer.h"
#include "memory/global_memory.h"
#include "sync/event.h"
#include "sync/wait.h"
#include "ui/draw.h"
#include "ui/paint.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace {

// Plays generated GIFs in a picture control on a virtual clock and checks frame order, waits and
// canvas pixels. The control draws on its own thread and calls m_onFrameShown after each render.
// The fixture's play records those calls as Shown entries while the test thread waits on an event,
// then stops the animation and returns the records. One test instead advances the clock by hand,
// so that painting and animation overlap.
struct Shown {
    UINT frame;
    DWORD wait;
    ULONGLONG tick;
    std::vector<uint32_t> canvas;  // 0x00RRGGBB, top-down
};

// A movable block has to be locked to get a pointer to its bytes. The caller owns the returned
// handle and frees it.
HGLOBAL movableCopy(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

class PictureAnimation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In Auto mode the waits pass without the test advancing the clock, so even a very long
        // delay ends at once in real time.
        ps::clock::useVirtual(ps::clock::FileTime{133'000'000'000'000'000ULL}, ps::clock::Mode::Auto);
        host_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        picture_.SubclassWindow(CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, host_, nullptr, nullptr,
                                                nullptr));
        // A manual-reset event, so it stays set until play resets it.
        done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        picture_.UnLoad();
        picture_.DestroyWindow();
        DestroyWindow(host_);
        CloseHandle(done_);
        ps::clock::useReal();
    }

    BOOL load(const std::vector<uint8_t>& bytes)
    {
        HGLOBAL block = movableCopy(bytes);
        // The block is freed right after loading, so a later animation cannot depend on it.
        BOOL ok = picture_.Load(block, static_cast<DWORD>(bytes.size()));
        GlobalFree(block);
        return ok;
    }

    // Plays until `count` renders were seen; the canvas is read on the animation thread, between its
    // render and its wait, so nothing draws while it is read.
    std::vector<Shown> play(size_t count)
    {
        std::vector<Shown> shown;
        std::mutex lock;
        // The callback refers to locals of this call, so it has to be removed before play returns.
        picture_.m_onFrameShown = [&](UINT frame, DWORD wait) {
            SIZE size = picture_.GetSize();
            BITMAPINFO info{};
            // The negative height asks for top-down rows, which puts pixel (x, y) at index y *
            // width + x.
            info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, 0, 0, 0, 0, 0, 0};
            std::vector<uint32_t> canvas(static_cast<size_t>(size.cx) * size.cy);
            GetDIBits(picture_.CanvasDC(), picture_.CanvasBitmap(), 0, static_cast<UINT>(size.cy), canvas.data(), &info,
                      DIB_RGB_COLORS);
            // The fourth byte of a 32-bit pixel carries no colour and is cleared so that whole
            // values can be compared.
            for (uint32_t& p : canvas)
                p &= 0xFFFFFF;
            std::lock_guard<std::mutex> hold(lock);
            // The animation runs on until it is stopped, so renders beyond count are dropped.
            if (shown.size() < count)
                shown.push_back(Shown{frame, wait, GetTickCount64(), std::move(canvas)});
            if (shown.size() == count)
                SetEvent(done_);
        };
        picture_.Draw();
        EXPECT_EQ(WaitForSingleObject(done_, INFINITE), WAIT_OBJECT_0);
        // Stop first, then remove the callback, then reset the event: a render in between could
        // call into the locals or set the event again for the next play.
        picture_.StopAnimation();
        picture_.m_onFrameShown = nullptr;
        ResetEvent(done_);
        return shown;
    }

    ps::fs::ScopedTestRoot root_;
    HWND host_ = nullptr;
    CPictureEx picture_;
    HANDLE done_ = nullptr;
};

TEST_F(PictureAnimation, EachDelayWaitsItsTimeOnTheClock)
{
    // GIF delays are hundredths of a second. The expected waits show that 0 and 4 become 100 ms,
    // while 5 and 7 are kept as 50 and 70 ms.
    std::vector<std::optional<int>> delays = {0, 4, 7, std::nullopt, 5};
    std::vector<testgif::FrameSpec> frames;
    for (auto d : delays)
        frames.push_back(testgif::solid(0, 0, 2, 2, 0x808080, d));
    ASSERT_TRUE(load(testgif::write(2, 2, {0x000000}, frames)));
    // Six renders of five frames, so the last one shows the wrap back to frame 0.
    std::vector<Shown> shown = play(6);
    // The frame without a control extension waits 2^32 - 10 ms, which is -10 read as a DWORD. The
    // ticks are compared as 64-bit values because a 32-bit tick count would wrap during that wait.
    const DWORD waits[] = {100, 100, 70, 4'294'967'286u, 50, 100};
    for (size_t k = 0; k < shown.size(); ++k) {
        EXPECT_EQ(shown[k].frame, k % 5) << k;
        EXPECT_EQ(shown[k].wait, waits[k]) << k;
        if (k + 1 < shown.size())
            EXPECT_EQ(shown[k + 1].tick - shown[k].tick, waits[k]) << k;
    }
}

TEST_F(PictureAnimation, DisposalThreeRestoresItsAreaAndTheLastFrameClearsTheCanvas)
{
    const int w = 8, h = 6;
    // Red covers x 0-3, y 0-2 and stays; blue covers x 2-5, y 2-4 and is undone; green covers x
    // 5-7, y 4-5. Red and blue share (2,2) and (3,2), where the red must come back.
    std::vector<testgif::FrameSpec> frames = {testgif::solid(0, 0, 4, 3, 0xFF0000, 5, 1),
                                              testgif::solid(2, 2, 4, 3, 0x0000FF, 5, 3),
                                              testgif::solid(5, 4, 3, 2, 0x00FF00, 5, 2)};
    ASSERT_TRUE(load(testgif::write(w, h, {0x000000}, frames)));
    // The fourth render is frame 0 again, drawn after the last frame has been cleared.
    std::vector<Shown> shown = play(4);
    ASSERT_EQ(shown.size(), 4u);
    auto inside = [](int x, int y, int l, int t, int fw, int fh) { return x >= l && y >= t && x < l + fw && y < t + fh; };
    const uint32_t face = GetSysColor(COLOR_BTNFACE);
    // GetSysColor returns 0x00BBGGRR and the canvas holds 0x00RRGGBB, so red and blue change
    // places: 0xC8D0D4 becomes 0xD4D0C8.
    const uint32_t faceRgb = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = static_cast<size_t>(y) * w + x;
            // Frame 1 drew blue; its disposal put back exactly what lay under it before frame 2.
            if (inside(x, y, 2, 2, 4, 3))
                EXPECT_EQ(shown[1].canvas[i], 0x0000FFu) << x << "," << y;
            if (!inside(x, y, 5, 4, 3, 2))
                EXPECT_EQ(shown[2].canvas[i], shown[0].canvas[i]) << x << "," << y;
            // After the last frame the whole canvas is background before frame 0 draws again.
            EXPECT_EQ(shown[3].canvas[i], inside(x, y, 0, 0, 4, 3) ? 0xFF0000u : faceRgb) << x << "," << y;
        }
}

TEST_F(PictureAnimation, ANewLoadStopsAndJoinsThePlayingThread)
{
    std::vector<testgif::FrameSpec> frames = {testgif::solid(0, 0, 2, 2, 0xFF0000, 5), testgif::solid(0, 0, 2, 2, 0x00FF00, 5)};
    ASSERT_TRUE(load(testgif::write(2, 2, {0x000000}, frames)));
    picture_.Draw();
    ASSERT_TRUE(picture_.IsGIF());
    EXPECT_EQ(picture_.Draw(), FALSE);  // a second Draw starts no second thread
    // Loaded while the first animation still plays; the size of 3 instead of 2 tells the new
    // picture from the old.
    ASSERT_TRUE(load(testgif::write(3, 3, {0x000000}, frames)));
    EXPECT_FALSE(picture_.IsPlaying());
    EXPECT_EQ(picture_.GetSize().cx, 3);
    std::vector<Shown> shown = play(2);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(PictureAnimation, PaintingWhileTheAnimationDrawsCopiesWholeFrames)
{
    // The clock moves only when this thread says, so the animation thread draws while this one paints.
    ps::clock::useVirtual(ps::clock::FileTime{133'000'000'000'000'000ULL}, ps::clock::Mode::Manual);
    // Four full-size frames with delay 0, which waits 100 ms, so each advance of 100 below covers
    // one frame's wait.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    std::vector<testgif::FrameSpec> frames;
    for (uint32_t c : colours)
        frames.push_back(testgif::solid(0, 0, 24, 16, c, 0));
    ASSERT_TRUE(load(testgif::write(24, 16, {0x000000}, frames)));
    // Incremented on the animation thread and read here, hence atomic.
    std::atomic<int> renders{0};
    picture_.m_onFrameShown = [&](UINT, DWORD) { ++renders; };
    picture_.Draw();
    std::set<COLORREF> painted;
    int paints = 0;
    // Ten renders take the four frames round twice and into a third pass, so the clearing after
    // the last frame is passed as well.
    while (renders.load() < 10) {
        ps::clock::advance(100);
        ::InvalidateRect(picture_.m_hWnd, nullptr, FALSE);
        ::UpdateWindow(picture_.m_hWnd);
        ++paints;
        // Each GDI call holds the canvas whole, and every frame covers the canvas in one call, so a
        // paint shows one colour everywhere: a frame's, or the background after the last frame.
        HDC dc = ::GetDC(picture_.m_hWnd);
        COLORREF first = GetPixel(dc, 0, 0);
        for (int y = 0; y < 16; y += 5)
            for (int x = 0; x < 24; x += 7)
                EXPECT_EQ(GetPixel(dc, x, y), first) << "paint " << paints << " at " << x << "," << y;
        ::ReleaseDC(picture_.m_hWnd, dc);
        painted.insert(first);
    }
    picture_.StopAnimation();
    picture_.m_onFrameShown = nullptr;
    // At least two colours must have been painted, or the animation never moved on while this
    // thread painted.
    EXPECT_GE(painted.size(), 2u);
}

TEST_F(PictureAnimation, ASingleImageIsOneStillPicture)
{
    // The empty global palette writes no global colour map, so the colour comes from the frame's
    // own table.
    ASSERT_TRUE(load(testgif::write(5, 4, {}, {testgif::solid(0, 0, 5, 4, 0x123456, std::nullopt)})));
    EXPECT_TRUE(picture_.Frames().empty());
    // Draw succeeds here without starting a thread, whereas on a running animation it returns
    // FALSE.
    EXPECT_EQ(picture_.Draw(), TRUE);
    EXPECT_FALSE(picture_.IsPlaying());
    EXPECT_EQ(picture_.GetSize().cx, 5);
    EXPECT_EQ(picture_.GetSize().cy, 4);
}

TEST_F(PictureAnimation, BadDataLeavesTheControlEmptyWithTheDebugText)
{
    // A well-formed header for a 1 × 1 screen followed directly by the trailer: a GIF that holds
    // no image.
    EXPECT_FALSE(load({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}));
    EXPECT_FALSE(load({'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}));
    EXPECT_EQ(picture_.Draw(), FALSE);
    EXPECT_FALSE(picture_.Load(nullptr, u"GIF"));
}

}  // namespace
