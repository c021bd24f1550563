// Windows and classes: creation and destruction order, refusals, window data and subclassing, the tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "ui/geometry.h"
#include "ui/message_queue.h"
#include "ui/window.h"
#include "fs/test_root.h"

namespace {

// Drives the window core through its public calls, using one window class whose procedure logs
// lifecycle, focus, show and enable messages and can refuse a creation. The tests create their
// windows through make or directly, act on them, then compare return values, last errors and the
// logged (window, message) pairs. The log and the two creation answers are globals shared with the
// procedure, and the fixture resets them before a test body runs. Creating a window logs messages
// too, so a test that checks a later sequence clears the log after its set-up.
std::vector<std::pair<HWND, UINT>> g_trace;
LRESULT g_createAnswer = 0;
BOOL g_ncCreateAnswer = TRUE;

// The focus test expects exactly two entries, so adding a message here can break a count as well
// as an order.
bool traced(UINT m)
{
    return m == WM_NCCREATE || m == WM_CREATE || m == WM_DESTROY || m == WM_NCDESTROY || m == WM_SETFOCUS ||
           m == WM_KILLFOCUS || m == WM_SHOWWINDOW || m == WM_ENABLE;
}

// Logs before it answers, so a refused creation still leaves its handle and messages in g_trace.
LRESULT tracingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (traced(message)) g_trace.emplace_back(hwnd, message);
    // Only the refusal is answered here; otherwise WM_NCCREATE goes on to DefWindowProcW like
    // other messages.
    if (message == WM_NCCREATE && !g_ncCreateAnswer) return FALSE;
    if (message == WM_CREATE) return g_createAnswer;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void registerTracing()
{
    // The static initializer registers the class once per process. Registering again for the next
    // test would fail, because the class name is still taken.
    static bool done = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = tracingProc;
        // Room for two LONG_PTR values, at offsets 0 and 8; offset 16 is the first one out of
        // range.
        wc.cbWndExtra = 16;
        wc.lpszClassName = u"TracingWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(done);
}

HWND make(HWND parent = nullptr, int id = 0, DWORD style = WS_OVERLAPPEDWINDOW)
{
    // For a child window the menu argument carries the control id, which GetDlgItem later searches
    // for. A child is also created visible, while a top-level window gets just the style passed
    // in.
    return CreateWindowExW(0, u"TracingWindow", u"t", parent ? (WS_CHILD | WS_VISIBLE | style) : style, 10, 20, 200, 100,
                           parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

class Windows : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root_;
    void SetUp() override
    {
        registerTracing();
        g_trace.clear();
        g_createAnswer = 0;
        g_ncCreateAnswer = TRUE;
    }
};

WNDPROC g_original = nullptr;
int g_subclassed = 0;
LRESULT subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1) ++g_subclassed;
    // Messages go on to the replaced procedure whether counted or not, so tracing and destruction
    // work as before. g_original must be set before a message arrives here.
    return CallWindowProcW(g_original, hwnd, message, wParam, lParam);
}

}  // namespace

TEST_F(Windows, DuplicateClassFailsWith1410AndUnknownClassWith1407)
{
    WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    // Differs from the registered name in case alone, so the refusal also shows that class names
    // match without regard to case.
    wc.lpszClassName = u"tracingwindow";
    // Cleared first, so an error left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(Windows, CreateAnsweredWithMinusOneOrNcCreateWithFalseFailsTheCreation)
{
    g_createAnswer = -1;
    EXPECT_EQ(make(), nullptr);
    // WM_NCCREATE and WM_CREATE make two entries; the third has to come from tearing down the
    // half-made window.
    ASSERT_GE(g_trace.size(), 3u);
    EXPECT_EQ(g_trace[0].second, WM_NCCREATE);
    EXPECT_EQ(g_trace[1].second, WM_CREATE);
    // The caller got no handle back, so the log is the one place to learn it and see that it is
    // dead.
    EXPECT_FALSE(IsWindow(g_trace[0].first));
    g_trace.clear();
    g_createAnswer = 0;
    g_ncCreateAnswer = FALSE;
    EXPECT_EQ(make(), nullptr);
    EXPECT_EQ(g_trace.front().second, WM_NCCREATE);
    for (auto& [hwnd, message] : g_trace) EXPECT_NE(message, WM_CREATE);
}

TEST_F(Windows, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst)
{
    HWND parent = make();
    HWND child = make(parent, 5);
    ASSERT_NE(child, nullptr);
    // Drops the creation messages of both windows, leaving what the destruction sends.
    g_trace.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    // WM_DESTROY runs down the tree and WM_NCDESTROY back up, so the child still exists while the
    // parent handles WM_DESTROY, and is gone before the parent's last message.
    std::vector<std::pair<HWND, UINT>> expected{
        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    std::vector<std::pair<HWND, UINT>> lifecycle;
    // Destruction may also log focus or show messages, which are not part of this order.
    for (auto& entry : g_trace)
        if (entry.second == WM_DESTROY || entry.second == WM_NCDESTROY) lifecycle.push_back(entry);
    EXPECT_EQ(lifecycle, expected);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(Windows, WindowDataAndSubclassing)
{
    HWND hwnd = make();
    // Starts from a nonzero error to prove that a successful call resets it to 0. Without that, a
    // returned previous value of 0 would look like a failure.
    SetLastError(0xDEAD);
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0x1234), 0);
    EXPECT_EQ(GetLastError(), 0u);  // a previous value of 0 is no failure
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0x1234);
    // The second slot of the extra bytes: 8 + 8 = 16 ends exactly at the limit.
    EXPECT_EQ(SetWindowLongPtrW(hwnd, 8, 77), 0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, 8), 77);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, 16), 0);  // past the 16 extra bytes
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

    // The call returns the procedure it replaces, which subclassProc needs in order to pass
    // messages on.
    g_original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc)));
    EXPECT_EQ(g_original, tracingProc);
    SendMessageW(hwnd, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_subclassed, 1);

    EXPECT_TRUE(SetWindowTextW(hwnd, u"Printer status"));
    WCHAR text[8];
    // A buffer of 8 holds 7 characters and the terminator, so the 14 characters of "Printer
    // status" are cut to "Printer". The length query below still reports the full 14.
    EXPECT_EQ(GetWindowTextW(hwnd, text, 8), 7);
    EXPECT_EQ(std::u16string(text), u"Printer");
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 14);
    WCHAR cls[64];
    EXPECT_EQ(GetClassNameW(hwnd, cls, 64), 13);
    EXPECT_EQ(std::u16string(cls), u"TracingWindow");
    DestroyWindow(hwnd);
}

TEST_F(Windows, TreeQueriesFollowCreationOrder)
{
    HWND dialog = make();
    HWND first = make(dialog, 100);
    HWND second = make(dialog, 200);
    EXPECT_EQ(GetWindow(dialog, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetDlgItem(dialog, 200), second);
    EXPECT_EQ(GetDlgCtrlID(second), 200);
    EXPECT_TRUE(IsChild(dialog, second));
    EXPECT_FALSE(IsChild(second, dialog));
    EXPECT_EQ(GetParent(first), dialog);
    EXPECT_EQ(GetAncestor(second, GA_ROOT), dialog);
    SetLastError(0);
    EXPECT_EQ(GetDlgItem(dialog, 300), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
    // The search starts after first, so it finds the next sibling of that class. The null title
    // matches any title.
    EXPECT_EQ(FindWindowExW(dialog, first, u"tracingwindow", nullptr), second);
    DestroyWindow(dialog);
}

TEST_F(Windows, FocusMovesWithKillFocusBeforeSetFocusAndEnableReportsThePreviousState)
{
    HWND top = make();
    HWND a = make(top, 1);
    HWND b = make(top, 2);
    // Gives the focus a known owner; the log is cleared afterwards so that this move is not
    // counted.
    SetFocus(a);
    g_trace.clear();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_EQ(g_trace[0], std::make_pair(a, WM_KILLFOCUS));
    EXPECT_EQ(g_trace[1], std::make_pair(b, WM_SETFOCUS));
    EXPECT_EQ(GetFocus(), b);
    // The return value tells whether the window was disabled before the call, not whether the call
    // worked.
    EXPECT_FALSE(EnableWindow(b, FALSE));  // was enabled
    EXPECT_TRUE(EnableWindow(b, FALSE));   // was disabled already
    EXPECT_FALSE(IsWindowEnabled(b));
    EXPECT_EQ(GetFocus(), nullptr);        // disabling the focus takes it away
    DestroyWindow(top);
}

TEST_F(Windows, GeometryMapsClientCoordinatesThroughTheFrame)
{
    HWND top = CreateWindowExW(0, u"TracingWindow", u"geo", WS_POPUP | WS_CAPTION, 100, 50, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
    RECT adjusted{0, 0, 0, 0};
    // Growing an empty rectangle leaves the frame alone: left and top go negative, right and
    // bottom positive. A left of -3, say, would put the client area at x = 100 + 3 = 103.
    AdjustWindowRectEx(&adjusted, WS_POPUP | WS_CAPTION, FALSE, 0);
    RECT client;
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, 300 - (adjusted.right - adjusted.left));
    EXPECT_EQ(client.bottom, 200 - (adjusted.bottom - adjusted.top));
    POINT p{0, 0};
    ClientToScreen(top, &p);
    EXPECT_EQ(p.x, 100 - adjusted.left);
    EXPECT_EQ(p.y, 50 - adjusted.top);
    WINDOWPLACEMENT placement{};
    SetLastError(0);
    // The structure is still zeroed, and a length of 0 is refused; length must hold the
    // structure's size before the call.
    EXPECT_FALSE(GetWindowPlacement(top, &placement));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(top, &placement));
    EXPECT_EQ(placement.rcNormalPosition.left, 100);
    // Top 50 plus height 200; the placement holds edges, not a size.
    EXPECT_EQ(placement.rcNormalPosition.bottom, 250);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(work.bottom, GetSystemMetrics(SM_CYSCREEN) - 40);
    DestroyWindow(top);
}

TEST_F(Windows, AMessageNobodyAnswersGetsZeroAndOneFixmeLinePerClassAndMessage)
{
    HWND hwnd = make();
    ASSERT_NE(hwnd, nullptr);
    // Empties the debug log after the creation, so the full comparison below sees just the
    // messages sent here.
    ps::debug::clear();
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 0x77, 1, 2), 0);
    // Other parameters, same message: no second line is written. WM_USER is 0x0400, so 0x77 above
    // it is logged as 0x0477.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 0x77, 3, 4), 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 0x78, 0, 0), 0);
    // Messages the platform itself answers with nothing are no gap.
    EXPECT_EQ(SendMessageW(hwnd, WM_COMMAND, 0, 0), 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_TIMER, 1, 0), 0);
    EXPECT_EQ(ps::debug::contents(),
              "fixme:win:DefWindowProcW: class \"TracingWindow\" leaves message 0x0477 unanswered\n"
              "fixme:win:DefWindowProcW: class \"TracingWindow\" leaves message 0x0478 unanswered\n");
    DestroyWindow(hwnd);
}

// This program links the window core alone. With the test driver linked, a script the environment
// names that cannot be read would end the process at the first window; here nothing plays scripts.
TEST_F(Windows, ComeUpWithNoTestDriverLinkedWhateverScriptTheEnvironmentNames)
{
    ::setenv("PRINTSUITE_UI_SCRIPT", "/nonexistent/steps.txt", 1);
    // Created while the variable is set, which is the point of the test; the variable is removed
    // right after, so later tests do not see it.
    HWND hwnd = make();
    ::unsetenv("PRINTSUITE_UI_SCRIPT");
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(IsWindow(hwnd));
    DestroyWindow(hwnd);
}
