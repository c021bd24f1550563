// Mouse tracking on the virtual clock: WM_MOUSEHOVER once the pointer rests for the hover time,
// WM_MOUSELEAVE when it moves to another window, and the refusals of TrackMouseEvent.
#include <gtest/gtest.h>

#include <vector>

#include "base/errors.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "ui/geometry.h"
#include "ui/input.h"
#include "ui/message_queue.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace test = ps::ui::test;

namespace {

// The tests move a simulated pointer over two sibling panels and step a manual clock, so hover
// times can be checked to the millisecond. The panels' window procedure asks for tracking itself
// when a move arrives, and records hover and leave messages with their tick count. Each test sets
// the hover time before its first move, because the procedure reads it when it makes the request.
// The fixture switches to the virtual clock before creating windows and returns to the real one
// after destroying them.
constexpr ps::clock::FileTime kTrackingStart = 133'631'183'700'000'000ULL;

struct Heard {
    HWND hwnd;
    UINT message;
    ULONGLONG at;
    LPARAM lParam;
};
std::vector<Heard> g_heard;
DWORD g_hoverTime = 1;

// Tracks hover and leave on its first move, as a hover-highlighted button does.
LRESULT trackingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE: {
        TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
        TrackMouseEvent(&query);
        // Asks only when this window is not tracked yet. After a hover the leave request still
        // names the window, so further moves do not start a second hover.
        if (query.hwndTrack != hwnd) {
            TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, hwnd, g_hoverTime};
            EXPECT_TRUE(_TrackMouseEvent(&track));
        }
        return 0;
    }
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE: g_heard.push_back({hwnd, message, GetTickCount64(), lParam}); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

class MouseTracking : public ::testing::Test {
protected:
    void SetUp() override
    {
        ps::clock::useVirtual(kTrackingStart, ps::clock::Mode::Manual);
        static bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = trackingProc;
            wc.lpszClassName = u"HoverPanel";
            return RegisterClassExW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        g_heard.clear();
        g_hoverTime = 1;
        top_ = CreateWindowExW(0, u"HoverPanel", u"top", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
        // In the parent's client area the left panel spans x 10 to 109 and the right one 150 to
        // 249, so they never overlap and a move between them is a real change of window.
        left_ = CreateWindowExW(0, u"HoverPanel", u"a", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, top_, nullptr, nullptr, nullptr);
        right_ = CreateWindowExW(0, u"HoverPanel", u"b", WS_CHILD | WS_VISIBLE, 150, 10, 100, 50, top_, nullptr, nullptr, nullptr);
        // Handles whatever window creation queued, so that the tests begin with a settled queue.
        test::pump();
    }
    void TearDown() override
    {
        // Destroying the popup destroys both child panels too.
        DestroyWindow(top_);
        test::pump();
        ps::clock::useReal();
    }
    ps::fs::ScopedTestRoot root_;
    HWND top_ = nullptr, left_ = nullptr, right_ = nullptr;
};

}  // namespace

TEST_F(MouseTracking, HoverComesAfterTheHoverTimeAndOnlyOnce)
{
    g_hoverTime = 400;
    test::move(left_, POINT{20, 20});
    ULONGLONG rested = GetTickCount64();
    // One millisecond short of the 400: nothing may be heard yet, and the next single step must
    // bring the hover.
    test::advance(399);
    EXPECT_TRUE(g_heard.empty());
    test::advance(1);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].message, static_cast<UINT>(WM_MOUSEHOVER));
    EXPECT_EQ(g_heard[0].at - rested, 400u);
    EXPECT_EQ(GET_X_LPARAM(g_heard[0].lParam), 20) << "the pointer in client coordinates";
    EXPECT_EQ(GET_Y_LPARAM(g_heard[0].lParam), 20);
    test::advance(2000);
    EXPECT_EQ(g_heard.size(), 1u) << "hover tracking ends with its message";

    // Leave tracking stays: moving to the other window says so to the first.
    test::move(right_, POINT{5, 5});
    // The clock has not been advanced since this move, so the right panel's own 400 ms hover
    // cannot add a third entry.
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[1].hwnd, left_);
    EXPECT_EQ(g_heard[1].message, static_cast<UINT>(WM_MOUSELEAVE));
}

TEST_F(MouseTracking, MovingWithinTheWindowRestartsTheHoverTime)
{
    g_hoverTime = 100;
    test::move(left_, POINT{20, 20});
    test::advance(60);
    test::move(left_, POINT{21, 21});  // inside the hover rectangle: the time runs on
    test::advance(40);
    // 60 + 40 = 100 ms counted from the first move; had the one-pixel move restarted the time,
    // only 40 would have passed.
    ASSERT_EQ(g_heard.size(), 1u);
    g_heard.clear();

    // The first hover used up its request, and the procedure will not renew it while leave
    // tracking still names this window, so the test asks directly.
    TRACKMOUSEEVENT again{sizeof again, TME_HOVER, left_, 100};
    ASSERT_TRUE(TrackMouseEvent(&again));
    test::advance(60);
    test::move(left_, POINT{40, 30});  // out of it: the time starts again
    test::advance(60);
    // 120 ms have passed since the request but only 60 since the pointer left the hover rectangle;
    // the next 40 complete the 100.
    EXPECT_TRUE(g_heard.empty());
    test::advance(40);
    EXPECT_EQ(g_heard.size(), 1u);
}

TEST_F(MouseTracking, CancelQueryAndRefusals)
{
    test::move(left_, POINT{20, 20});
    // TME_CANCEL withdraws just the kinds of tracking named beside it, so both are given. The
    // query that follows then reports no window and no flags.
    TRACKMOUSEEVENT cancel{sizeof cancel, TME_CANCEL | TME_HOVER | TME_LEAVE, left_, 0};
    ASSERT_TRUE(TrackMouseEvent(&cancel));
    TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.hwndTrack, nullptr);
    EXPECT_EQ(query.dwFlags, 0u);
    test::advance(100);
    test::move(right_, POINT{5, 5});
    // The right panel tracks now; the left one, cancelled, hears nothing.
    for (auto& h : g_heard) EXPECT_NE(h.hwnd, left_);

    // Tracking a window the pointer is not over ends at once with WM_MOUSELEAVE.
    g_heard.clear();
    TRACKMOUSEEVENT away{sizeof away, TME_LEAVE, left_, 0};
    ASSERT_TRUE(TrackMouseEvent(&away));
    // The leave message is heard once the queue is pumped; the pointer is over the right panel at
    // this time.
    test::pump();
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].hwnd, left_);

    struct Bad {
        TRACKMOUSEEVENT track;
        DWORD error;
    };
    const Bad bad[] = {
        {{sizeof(TRACKMOUSEEVENT) - 1, TME_LEAVE, left_, 0}, ERROR_INVALID_PARAMETER},
        {{sizeof(TRACKMOUSEEVENT), TME_LEAVE, reinterpret_cast<HWND>(0x1234), 0}, ERROR_INVALID_WINDOW_HANDLE},
    };
    // Taken by value because TrackMouseEvent wants a pointer to a writable record and the table is
    // const.
    for (Bad b : bad) {
        SetLastError(0);
        EXPECT_FALSE(TrackMouseEvent(&b.track));
        EXPECT_EQ(GetLastError(), b.error);
    }
    EXPECT_FALSE(TrackMouseEvent(nullptr));
}
