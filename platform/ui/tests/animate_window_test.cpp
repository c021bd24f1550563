// AnimateWindow on the virtual clock: the slide of a pop-up takes its time and leaves it shown, and
// the calls that have nothing to animate fail.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "ui/geometry.h"
#include "ui/window.h"

TEST(AnimateWindow, SlidesInAfterItsDurationOnTheClock)
{
    ps::fs::ScopedTestRoot root;
    ps::clock::useVirtual(133'631'183'700'000'000ULL, ps::clock::Mode::Auto);
    HWND popup = CreateWindowExW(0, u"#32770", u"Status", WS_POPUP, 1600, 900, 300, 140, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);

    ULONGLONG before = GetTickCount64();
    EXPECT_TRUE(AnimateWindow(popup, 200, AW_SLIDE | AW_VER_NEGATIVE));
    EXPECT_EQ(GetTickCount64() - before, 200u);
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_FALSE(AnimateWindow(popup, 200, AW_SLIDE | AW_VER_NEGATIVE)) << "already shown";

    SetLastError(0);
    EXPECT_FALSE(AnimateWindow(popup, 100, AW_HIDE | AW_BLEND | AW_CENTER));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(AnimateWindow(popup, 100, AW_HIDE | AW_BLEND));
    EXPECT_FALSE(IsWindowVisible(popup));

    DestroyWindow(popup);
    EXPECT_FALSE(AnimateWindow(popup, 100, AW_BLEND));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    ps::clock::useReal();
}
