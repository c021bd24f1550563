// Where controls put their text: WS_EX_RIGHT moves a left-aligned text to the right edge, and
// WS_EX_RTLREADING lays it out from the right; read back from the screen's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/test_root.h"
#include "gdi/gdi.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/paint.h"
#include "ui/window.h"

namespace {

// The window's pixels as the screen shows them, read through a 32-bit DIB: true where dark.
struct Ink {
    int width = 0, height = 0;
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[static_cast<size_t>(y * width + x)]; }
};

Ink inkOf(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    Ink ink;
    ink.width = r.right - r.left;
    ink.height = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = ink.width;
    info.bmiHeader.biHeight = -ink.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, copy);
    BitBlt(dc, 0, 0, ink.width, ink.height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    auto* pixels = static_cast<const uint32_t*>(bits);
    for (int i = 0; i < ink.width * ink.height; ++i) ink.dark.push_back(((pixels[i] >> 16) & 0xFF) < 80);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DeleteObject(copy);
    return ink;
}

// The leftmost and rightmost columns with dark pixels, away from the top and bottom edges.
std::pair<int, int> inkColumns(const Ink& ink)
{
    int first = -1, last = -1;
    for (int x = 0; x < ink.width; ++x)
        for (int y = 2; y < ink.height - 2; ++y)
            if (ink.at(x, y)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// The glyphs of the ink from left to right: each a run of columns with dark pixels, as the count of
// dark pixels per column.
std::vector<std::vector<int>> glyphs(const Ink& ink)
{
    std::vector<std::vector<int>> out;
    bool inGlyph = false;
    for (int x = 0; x < ink.width; ++x) {
        int count = 0;
        for (int y = 2; y < ink.height - 2; ++y) count += ink.at(x, y) ? 1 : 0;
        if (count && !inGlyph) out.emplace_back();
        if (count) out.back().push_back(count);
        inGlyph = count != 0;
    }
    return out;
}

}  // namespace

TEST(TextDirection, RightAndRightToLeftStylesMoveTheText)
{
    ps::fs::ScopedTestRoot root;
    HWND top = CreateWindowExW(0, u"#32770", u"", WS_POPUP | WS_VISIBLE, 100, 100, 420, 200, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        const char16_t* cls;
        DWORD style;
        DWORD exStyle;
        bool right;  // the ink ends near the right edge rather than starting near the left one
    };
    const Case cases[] = {
        {u"Edit", 0, 0, false},
        {u"Edit", 0, WS_EX_RIGHT, true},
        {u"Static", SS_LEFT, WS_EX_RIGHT, true},
        {u"Button", BS_AUTOCHECKBOX, WS_EX_RIGHT, true},
        {u"Static", SS_LEFT, 0, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        HWND control = CreateWindowExW(c.exStyle, c.cls, u"WWW", WS_CHILD | WS_VISIBLE | c.style, 10, 5 + row * 22, 400, 20, top,
                                       nullptr, nullptr, nullptr);
        ++row;
        UpdateWindow(top);
        auto [first, last] = inkColumns(inkOf(control));
        ASSERT_GE(first, 0) << "no text drawn";
        if (c.right) EXPECT_GT(last, 350) << "ex style 0x" << std::hex << c.exStyle;
        else EXPECT_LT(last, 100);
    }

    // Right-to-left reading shows the characters in the other order: "Wi" reads as "iW".
    HWND ltr = CreateWindowExW(0, u"Static", u"Wi", WS_CHILD | WS_VISIBLE, 10, 150, 60, 20, top, nullptr, nullptr, nullptr);
    HWND rtl = CreateWindowExW(WS_EX_RTLREADING, u"Static", u"Wi", WS_CHILD | WS_VISIBLE, 80, 150, 60, 20, top, nullptr, nullptr, nullptr);
    UpdateWindow(top);
    auto forward = glyphs(inkOf(ltr)), backward = glyphs(inkOf(rtl));
    ASSERT_EQ(forward.size(), 2u);
    std::reverse(forward.begin(), forward.end());
    EXPECT_EQ(backward, forward);
    DestroyWindow(top);
}

namespace {

// A window class on the window colour, painted by `proc`.
bool registerPanel(const char16_t* name, WNDPROC proc)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
}

// Paints a black square at the logical top left of its client area.
LRESULT squareProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT square{0, 0, 20, 20};
    FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
}

}  // namespace

TEST(TextDirection, MirroredWindowsDrawFromTheRightAndKeepTheirTextReadable)
{
    ps::fs::ScopedTestRoot root;
    static bool registered = registerPanel(u"SquarePanel", squareProc);
    ASSERT_TRUE(registered);
    for (DWORD layout : {DWORD{0}, WS_EX_LAYOUTRTL}) {
        bool rtl = layout != 0;
        HWND top = CreateWindowExW(layout, u"SquarePanel", u"", WS_POPUP | WS_VISIBLE, 100, 100, 200, 80, nullptr, nullptr, nullptr, nullptr);
        // The child inherits the layout and lays its own text out from its right edge.
        HWND label = CreateWindowExW(0, u"Static", u"Wi", WS_CHILD | WS_VISIBLE, 40, 40, 120, 20, top, nullptr, nullptr, nullptr);
        HWND link = CreateWindowExW(0, u"SysLink", u"<a>Wi</a>", WS_CHILD | WS_VISIBLE, 40, 60, 120, 18, top, nullptr, nullptr, nullptr);
        UpdateWindow(top);
        auto [linkFirst, linkLast] = inkColumns(inkOf(link));
        if (rtl) EXPECT_GT(linkFirst, 60) << "the link's text at its right edge";
        else EXPECT_LT(linkLast, 60);
        Ink square = inkOf(top);
        EXPECT_EQ(square.at(rtl ? 190 : 5, 5), true) << "the square at the " << (rtl ? "right" : "left");
        EXPECT_EQ(square.at(rtl ? 5 : 190, 5), false);
        auto [textFirst, textLast] = inkColumns(inkOf(label));
        if (rtl) EXPECT_GT(textLast, 100) << "the label's text at its right edge";
        else EXPECT_LT(textFirst, 10);
        auto letters = glyphs(inkOf(label));
        ASSERT_EQ(letters.size(), 2u);
        EXPECT_GT(letters[0].size(), letters[1].size()) << "the wide W still comes first";
        (void)textLast;
        DestroyWindow(top);
    }
}

namespace {

// Writes "Wi" with TextOutW at the logical point (10, 10) of its client area.
LRESULT textProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOutW(dc, 10, 10, u"Wi", 2);
    EndPaint(hwnd, &ps);
    return 0;
}

}  // namespace

TEST(TextDirection, TextOutOnAMirroredWindowEndsAtItsLogicalLeftEdge)
{
    ps::fs::ScopedTestRoot root;
    static bool registered = registerPanel(u"TextPanel", textProc);
    ASSERT_TRUE(registered);
    for (DWORD layout : {DWORD{0}, WS_EX_LAYOUTRTL}) {
        bool rtl = layout != 0;
        HWND top = CreateWindowExW(layout, u"TextPanel", u"", WS_POPUP | WS_VISIBLE, 100, 100, 200, 40, nullptr, nullptr, nullptr, nullptr);
        UpdateWindow(top);
        Ink ink = inkOf(top);
        auto [first, last] = inkColumns(ink);
        ASSERT_GE(first, 0) << "no text drawn";
        // The run keeps its reading order and ends, in pixels, where its logical left edge falls
        // (the narrow i's right side bearing leaves a few pixels).
        if (rtl) EXPECT_NEAR(last, 200 - 10, 4);
        else EXPECT_NEAR(first, 10, 2);
        auto letters = glyphs(ink);
        ASSERT_EQ(letters.size(), 2u);
        EXPECT_GT(letters[0].size(), letters[1].size()) << "the wide W still comes first";

        // A caller who turns the layout off draws from the left again, within the window's own columns.
        HDC dc = GetDC(top);
        EXPECT_EQ(GetLayout(dc), rtl ? LAYOUT_RTL : 0u);
        SetLayout(dc, 0);
        RECT square{0, 0, 6, 6};
        FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(top, dc);
        Ink after = inkOf(top);
        EXPECT_TRUE(after.at(2, 2));
        EXPECT_FALSE(after.at(197, 2));
        DestroyWindow(top);
    }
}

TEST(TextDirection, EndEllipsisCutsALineToItsRectangle)
{
    HDC dc = CreateCompatibleDC(nullptr);
    const char16_t* name = u"A long printer name that does not fit";
    RECT whole{0, 0, 60, 20};
    DrawTextW(dc, name, -1, &whole, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_GT(whole.right, 60);
    RECT cut{0, 0, 60, 20};
    DrawTextW(dc, name, -1, &cut, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(cut.right, 60);
    EXPECT_GT(cut.right, 20) << "as much of the name as fits stays";
    RECT fits{0, 0, 400, 20};
    DrawTextW(dc, name, -1, &fits, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_EQ(fits.right, whole.right) << "a line that fits keeps all of it";
    DeleteDC(dc);
}
