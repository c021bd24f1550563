// The picture button: colour-keyed drawing over what the target held, and the face each state shows.
#include <gtest/gtest.h>

#include <vector>

#include "afx/afxwin.h"
#include "module/library.h"
#include "smcommon/picture_button.h"
#include "ui/uitest.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255), kBlack = RGB(0, 0, 0), kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0);
constexpr int kSize = 8;

// A 32-bit bitmap selected into a memory DC of its own.
struct Canvas {
    Canvas(int w, int h)
    {
        BITMAPINFO bi{};
        bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    void set(int x, int y, COLORREF c)
    {
        HBRUSH brush = CreateSolidBrush(c);
        RECT r{x, y, x + 1, y + 1};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    HBITMAP bitmap;
    HDC dc;
};

COLORREF checker(int x, int y) { return (x + y) % 2 ? RGB(255, 255, 255) : RGB(128, 128, 128); }

// An image whose top-left pixel is `corner`, with magenta, black and blue pixels in stripes.
COLORREF imagePixel(int x, int y, COLORREF corner)
{
    if (x == 0 && y == 0) return corner;
    static constexpr COLORREF kStripes[4] = {kMagenta, kBlack, kBlue, kYellow};
    return kStripes[(x + 2 * y) % 4];
}

struct KeyCase {
    const char* name;
    COLORREF corner, key;
    BOOL transparent;
    COLORREF seeThrough;  // the colour through which the checkerboard shows; CLR_INVALID: none
};

class DrawTransparent : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DrawTransparent, TheKeyColourShowsWhatWasThere)
{
    const KeyCase& c = GetParam();
    Canvas image(kSize, kSize), target(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            image.set(x, y, imagePixel(x, y, c.corner));
            target.set(x, y, checker(x, y));
        }
    CPictureButton::DrawTransparent(image.bitmap, kSize, kSize, 0, target.dc, c.key, c.transparent);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            COLORREF source = imagePixel(x, y, c.corner);
            COLORREF expected = source == c.seeThrough ? checker(x, y) : source;
            ASSERT_EQ(GetPixel(target.dc, x, y), expected) << "at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Keys, DrawTransparent,
                         ::testing::Values(KeyCase{"MagentaCorner", kMagenta, 0, TRUE, kMagenta},
                                           KeyCase{"BlackCorner", kBlack, 0, TRUE, kBlack},
                                           KeyCase{"KeyGivenOverridesTheCorner", kMagenta, kBlue, TRUE, kBlue},
                                           KeyCase{"NotTransparentCopies", kMagenta, 0, FALSE, CLR_INVALID}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrawTransparentSource, SourceXSelectsTheColumnsDrawn)
{
    Canvas image(2 * kSize, kSize), target(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < 2 * kSize; ++x) image.set(x, y, x < kSize ? kBlue : kYellow);
    CPictureButton::DrawTransparent(image.bitmap, kSize, kSize, kSize, target.dc, kMagenta, TRUE);
    EXPECT_EQ(GetPixel(target.dc, 0, 0), kYellow);
    EXPECT_EQ(GetPixel(target.dc, kSize - 1, kSize - 1), kYellow);
}

// A picture button on a window of its own, with the status monitor's faces (bitmaps 132, 134, 133).
class PictureButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        static HMODULE resources = LoadLibraryW(u"StatusWatchenus.dll");
        ASSERT_NE(resources, nullptr);
        AfxSetResourceHandle(resources);
        parent_ = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        HWND button = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, parent_, nullptr, nullptr,
                                      nullptr);
        button_.SubclassWindow(button);
    }
    void TearDown() override
    {
        button_.UnsubclassWindow();
        DestroyWindow(parent_);
    }
    // The centre colour of a face as the resources hold it.
    static COLORREF face(UINT id)
    {
        CBitmap bitmap;
        bitmap.LoadBitmap(id);
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, bitmap);
        COLORREF c = GetPixel(dc, 10, 10);
        DeleteDC(dc);
        return c;
    }
    // What a paint in `state` draws at (10, 10) over a black canvas.
    COLORREF paint(UINT state)
    {
        Canvas canvas(64, 20);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.hwndItem = button_.m_hWnd;
        item.hDC = canvas.dc;
        item.rcItem = RECT{0, 0, 64, 20};
        item.itemState = state;
        button_.DrawItem(&item);
        return GetPixel(canvas.dc, 10, 10);
    }

    HWND parent_ = nullptr;
    CPictureButton button_;
};

TEST_F(PictureButton, BlankWithoutBitmapsThenSizedToTheNormalFace)
{
    EXPECT_EQ(paint(0), kBlack);
    EXPECT_TRUE(button_.GetStyle() & BS_OWNERDRAW);
    button_.SetBitmaps(132, 134, 133);
    RECT r;
    button_.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 64);
    EXPECT_EQ(r.bottom - r.top, 20);
    EXPECT_EQ(paint(0), face(132));
}

TEST_F(PictureButton, EachStateShowsItsFace)
{
    button_.SetBitmaps(132, 134, 133);
    button_.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(paint(0), face(133));
    // Held down and moved off: still pressed.
    button_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button_.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(paint(ODS_FOCUS | ODS_SELECTED), face(134));
    button_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(paint(ODS_FOCUS), face(132));  // clicked, focused: the focused face is the normal one
    // Disabled: the normal face, whatever the pointer does.
    button_.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(paint(ODS_DISABLED), face(132));
}

}  // namespace
