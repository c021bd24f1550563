// Bitmaps shared between threads: each GDI call holds the bitmaps it reads and writes for the whole
// call, so a copy never sees a fill half done, and copies in opposite directions never deadlock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gdi/gdi.h"

namespace {

constexpr int kSharedWidth = 48, kSharedHeight = 32, kRounds = 100;

HBITMAP sharedDib(int bpp, bool topDown)
{
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kSharedWidth, topDown ? -kSharedHeight : kSharedHeight, 1,
                                    static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// Every pixel of a grid over the DC's bitmap has the colour of its top-left pixel.
bool oneColour(HDC dc)
{
    COLORREF first = GetPixel(dc, 0, 0);
    for (int y = 0; y < kSharedHeight; y += 3)
        for (int x = 0; x < kSharedWidth; x += 5)
            if (GetPixel(dc, x, y) != first)
                return false;
    return GetPixel(dc, kSharedWidth - 1, kSharedHeight - 1) == first;
}

TEST(BitmapLocks, CopiesBetweenThreadsSeeOnlyWholeCalls)
{
    // A is drawn through a 24-bit bottom-up copy that reading writes back; B is drawn in place.
    HBITMAP a = sharedDib(24, false), b = sharedDib(32, true);
    ASSERT_TRUE(a && b);
    std::atomic<bool> torn{false};
    // One thread fills A with one colour after another, each fill one call.
    std::thread filler([&] {
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, a);
        HBRUSH brushes[] = {CreateSolidBrush(RGB(255, 0, 0)), CreateSolidBrush(RGB(0, 0, 255)),
                            CreateSolidBrush(RGB(0, 160, 0))};
        RECT all{0, 0, kSharedWidth, kSharedHeight};
        for (int i = 0; i < kRounds; ++i)
            FillRect(dc, &all, brushes[i % 3]);
        for (HBRUSH brush : brushes)
            DeleteObject(brush);
        DeleteDC(dc);
    });
    // Another copies A into B and checks B; only this thread writes B, so B holds still meanwhile.
    std::thread forward([&] {
        HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
        SelectObject(from, a);
        SelectObject(to, b);
        for (int i = 0; i < kRounds; ++i) {
            BitBlt(to, 0, 0, kSharedWidth, kSharedHeight, from, 0, 0, SRCCOPY);
            if (!oneColour(to))
                torn = true;
        }
        DeleteDC(from);
        DeleteDC(to);
    });
    // A third copies B back into A: the two copies take the same two bitmaps in opposite roles.
    std::thread backward([&] {
        HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
        SelectObject(from, b);
        SelectObject(to, a);
        for (int i = 0; i < kRounds; ++i)
            StretchBlt(to, 0, 0, kSharedWidth, kSharedHeight, from, 0, 0, kSharedWidth, kSharedHeight, SRCCOPY);
        DeleteDC(from);
        DeleteDC(to);
    });
    filler.join();
    forward.join();
    backward.join();
    EXPECT_FALSE(torn.load());
    DeleteObject(a);
    DeleteObject(b);
}

}  // namespace
