// A mirrored layout (SetLayout with LAYOUT_RTL): x runs leftwards from the DC's right edge, a text run
// is placed mirrored as a whole and keeps its reading order, and bitmaps mirror unless kept upright.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "gdi/gdi.h"

namespace {

constexpr int kWidth = 200, kHeight = 30;

// A white 32-bit memory DC with a 16-pixel sans-serif font and black text, laid out as asked.
class Canvas {
public:
    explicit Canvas(DWORD layout)
    {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<const uint32_t*>(bits);
        dc_ = CreateCompatibleDC(nullptr);
        SelectObject(dc_, bitmap_);
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        LOGFONTW lf{};
        lf.lfHeight = -16;
        std::u16string_view face = u"Liberation Sans";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font_ = CreateFontIndirectW(&lf);
        SelectObject(dc_, font_);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, RGB(0, 0, 0));
        SetLayout(dc_, layout);
    }
    ~Canvas()
    {
        DeleteDC(dc_);
        DeleteObject(bitmap_);
        DeleteObject(font_);
    }
    HDC dc() const { return dc_; }

    bool dark(int x, int y) const
    {
        GdiFlush();
        return (bits_[y * kWidth + x] & 0xFF) < 128;
    }
    // The dark columns, each as its count of dark pixels.
    std::vector<int> columns() const
    {
        std::vector<int> count(kWidth, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) count[static_cast<size_t>(x)] += dark(x, y) ? 1 : 0;
        return count;
    }
    // The first and last dark column, -1 when nothing was drawn.
    std::pair<int, int> ink() const
    {
        auto c = columns();
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
            if (c[static_cast<size_t>(x)]) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
    // The glyphs from left to right, each as the width of its run of dark columns.
    std::vector<int> glyphWidths() const
    {
        std::vector<int> widths;
        bool in = false;
        for (int c : columns()) {
            if (c && !in) widths.push_back(0);
            if (c) ++widths.back();
            in = c != 0;
        }
        return widths;
    }

private:
    HBITMAP bitmap_ = nullptr;
    const uint32_t* bits_ = nullptr;
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
};

int textWidth(HDC dc, std::u16string_view text)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

}  // namespace

TEST(MirroredLayout, ShapesRunFromTheRightEdge)
{
    Canvas canvas(LAYOUT_RTL);
    RECT square{0, 0, 20, 10};
    FillRect(canvas.dc(), &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_TRUE(canvas.dark(kWidth - 1, 5));
    EXPECT_TRUE(canvas.dark(kWidth - 20, 5));
    EXPECT_FALSE(canvas.dark(kWidth - 21, 5));
    EXPECT_FALSE(canvas.dark(0, 5));
    EXPECT_EQ(GetLayout(canvas.dc()), LAYOUT_RTL);
}

TEST(MirroredLayout, TextAlignmentSwapsItsSidesAroundTheReferencePoint)
{
    // TextOutW at x = 60: on a mirrored DC the reference point is device column 140, and TA_LEFT
    // puts the string's right end there; keeping bitmaps upright changes nothing for text.
    struct Case {
        DWORD layout;
        UINT align;
        int reference;  // device column of the reference point
        enum { Starts, Ends, Centred } where;
    };
    const Case cases[] = {
        {0, TA_LEFT, 60, Case::Starts},
        {0, TA_RIGHT, 60, Case::Ends},
        {LAYOUT_RTL, TA_LEFT, kWidth - 60, Case::Ends},
        {LAYOUT_RTL, TA_RIGHT, kWidth - 60, Case::Starts},
        {LAYOUT_RTL, TA_CENTER, kWidth - 60, Case::Centred},
        {LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED, TA_LEFT, kWidth - 60, Case::Ends},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " align " << c.align);
        Canvas canvas(c.layout);
        SetTextAlign(canvas.dc(), c.align | TA_TOP);
        ASSERT_TRUE(TextOutW(canvas.dc(), 60, 5, u"Wide", 4));
        auto [first, last] = canvas.ink();
        ASSERT_GE(first, 0) << "no text drawn";
        int width = textWidth(canvas.dc(), u"Wide");
        // The ink sits within a couple of pixels of the advance box (side bearings).
        if (c.where == Case::Starts) {
            EXPECT_NEAR(first, c.reference, 2);
            EXPECT_NEAR(last, c.reference + width, 3);
        } else if (c.where == Case::Ends) {
            EXPECT_NEAR(last, c.reference, 3);
            EXPECT_NEAR(first, c.reference - width, 2);
        } else {
            EXPECT_NEAR((first + last) / 2, c.reference, 3);
        }
    }
}

TEST(MirroredLayout, TextKeepsItsReadingOrderUnlessItReadsRightToLeft)
{
    // "Wi": the wide W first. The mirrored layout moves the run, not the letters; a right-to-left
    // reading lays them out from the right.
    struct Case {
        DWORD layout;
        UINT options;
        bool wideFirst;
    };
    const Case cases[] = {
        {0, 0, true},
        {LAYOUT_RTL, 0, true},
        {LAYOUT_RTL, ETO_RTLREADING, false},
        {0, ETO_RTLREADING, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " options " << c.options);
        Canvas canvas(c.layout);
        ASSERT_TRUE(ExtTextOutW(canvas.dc(), 60, 5, c.options, nullptr, u"Wi", 2, nullptr));
        auto glyphs = canvas.glyphWidths();
        ASSERT_EQ(glyphs.size(), 2u);
        EXPECT_EQ(glyphs[0] > glyphs[1], c.wideFirst);
    }
}

TEST(MirroredLayout, UpdatedCurrentPositionCarriesOnLeftwards)
{
    Canvas canvas(LAYOUT_RTL);
    SetTextAlign(canvas.dc(), TA_LEFT | TA_TOP | TA_UPDATECP);
    MoveToEx(canvas.dc(), 10, 5, nullptr);
    ASSERT_TRUE(TextOutW(canvas.dc(), 0, 0, u"ab", 2));
    auto [firstAlone, lastAlone] = canvas.ink();
    ASSERT_TRUE(TextOutW(canvas.dc(), 0, 0, u"cd", 2));
    auto [first, last] = canvas.ink();
    EXPECT_EQ(last, lastAlone) << "the first run stays at the right";
    EXPECT_LT(first, firstAlone - 8) << "the second run follows it to the left";
    POINT at{};
    MoveToEx(canvas.dc(), 0, 0, &at);
    EXPECT_NEAR(at.x, 10 + textWidth(canvas.dc(), u"abcd"), 1);
}

TEST(MirroredLayout, BitmapsMirrorUnlessTheirOrientationIsKept)
{
    // A 20 x 10 source, black in its left half.
    Canvas source(0);
    RECT left{0, 0, 10, 10};
    FillRect(source.dc(), &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    for (DWORD layout : {LAYOUT_RTL, LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED}) {
        bool kept = (layout & LAYOUT_BITMAPORIENTATIONPRESERVED) != 0;
        Canvas canvas(layout);
        ASSERT_TRUE(BitBlt(canvas.dc(), 0, 0, 20, 10, source.dc(), 0, 0, SRCCOPY));
        // The picture covers device columns 180..199 either way.
        EXPECT_EQ(canvas.dark(kWidth - 15, 5), kept) << "layout " << layout;
        EXPECT_EQ(canvas.dark(kWidth - 5, 5), !kept) << "layout " << layout;
        EXPECT_FALSE(canvas.dark(kWidth - 25, 5));
    }
}
