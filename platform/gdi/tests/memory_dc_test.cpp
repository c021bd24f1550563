// Memory DCs: drawing lands in the bitmap's own bits in GDI layout, and pages write as valid PNGs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/png.h"

namespace {

struct Dib {
    HBITMAP bitmap;
    BYTE* bits;
};

// A positive height makes the rows bottom-up. The bits belong to the bitmap, so they are valid
// until DeleteObject and are not freed separately.
Dib dib(int w, int h, int bpp)
{
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    return Dib{b, static_cast<BYTE*>(bits)};
}

TEST(MemoryDc, DrawingShowsInBottomUpBgrBitsAfterGdiFlush)
{
    Dib d = dib(10, 4, 24);  // rows of 30 bytes padded to 32, last row first in memory
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, d.bitmap);
    RECT all{0, 0, 10, 4};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The right and bottom edges are exclusive, so this is exactly the top row of pixels.
    RECT top{0, 0, 10, 1};
    FillRect(dc, &top, red);
    // GDI may batch its drawing, so the bits are read only after a flush.
    GdiFlush();
    const BYTE* topRow = d.bits + 3 * 32;  // bottom-up: the top row is the last in memory
    EXPECT_EQ(topRow[0], 0x00);             // blue
    EXPECT_EQ(topRow[2], 0xFF);             // red
    EXPECT_EQ(d.bits[0], 0xFF);             // bottom row stays white
    // Pixels the application writes after GdiFlush are what GDI reads next.
    d.bits[0] = 0;
    d.bits[1] = 0;
    d.bits[2] = 0;
    // Reading back through a second bitmap shows what GDI itself sees in the source after the
    // direct writes, not just what the memory holds.
    HDC other = CreateCompatibleDC(nullptr);
    Dib copy = dib(10, 4, 24);
    SelectObject(other, copy.bitmap);
    BitBlt(other, 0, 0, 10, 4, dc, 0, 0, SRCCOPY);
    GdiFlush();
    EXPECT_EQ(copy.bits[0], 0);
    // The red top row must survive the copy next to the blackened pixel: row 3 in memory, byte 2
    // of its first pixel.
    EXPECT_EQ(copy.bits[3 * 32 + 2], 0xFF);
    DeleteDC(other);
    // Both DCs are deleted before the brush and the bitmaps, so no object is still selected when
    // it is deleted.
    DeleteDC(dc);
    DeleteObject(red);
    DeleteObject(d.bitmap);
    DeleteObject(copy.bitmap);
}

TEST(MemoryDc, GetPixelReadsTheSelectedBitmapAndRefusesPointsOutsideIt)
{
    Dib d = dib(4, 3, 24);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);  // the stock 1x1 bitmap is nothing to read
    SelectObject(dc, d.bitmap);
    RECT all{0, 0, 4, 3};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &all, magenta);
    // Covers the single pixel (3,2), the last one of a 4 by 3 bitmap, so a swapped or shifted axis
    // would show.
    RECT corner{3, 2, 4, 3};
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(dc, &corner, green);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 255));
    EXPECT_EQ(GetPixel(dc, 3, 2), RGB(0, 128, 0));
    // Column 4 is one past the last column, and the next check steps one before the first.
    EXPECT_EQ(GetPixel(dc, 4, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
    DeleteDC(dc);
    DeleteObject(magenta);
    DeleteObject(green);
    DeleteObject(d.bitmap);
}

TEST(MemoryDc, GeometryIsNotAntialiasedButTextIs)
{
    Dib d = dib(200, 80, 32);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, d.bitmap);
    RECT all{0, 0, 200, 80};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Ellipse(dc, 5, 5, 75, 75);
    LOGFONTW lf{};
    // A negative height asks for an em of 40 pixels, large enough for glyph edges to produce
    // intermediate greys.
    lf.lfHeight = -40;
    // Copies the five letters without a terminator; the zeroed structure supplies it.
    std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 5);
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 90, 20, u"Ag", 2);
    GdiFlush();
    // The counts are split at x = 80: the ellipse ends by x = 75 and the text starts at x = 90, so
    // neither adds to the other's total.
    int greyInShape = 0, greyInText = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x) {
            // A row is 200 * 4 = 800 bytes and the last row comes first, so y = 0 is found at 79 *
            // 800. One channel is enough because the drawing is black on white.
            BYTE v = d.bits[(79 - y) * 800 + 4 * x];
            bool grey = v != 0 && v != 0xFF;
            (x < 80 ? greyInShape : greyInText) += grey;
        }
    EXPECT_EQ(greyInShape, 0);
    EXPECT_GT(greyInText, 0);
    DeleteDC(dc);
    DeleteObject(font);
    DeleteObject(d.bitmap);
}

TEST(MemoryDc, PageWritesAPngThatPngcheckAccepts)
{
    Dib d = dib(64, 48, 24);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, d.bitmap);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255));
    RECT all{0, 0, 64, 48};
    FillRect(dc, &all, hatch);
    // The process id keeps test runs going on at the same time from sharing a file.
    auto file = std::filesystem::temp_directory_path() / ("gdi-png-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(ps::gdi::writePng(d.bitmap, file));
    // Needs pngcheck on the path; a missing tool also gives a nonzero status and fails the test.
    EXPECT_EQ(std::system(("pngcheck -q " + file.string()).c_str()), 0);
    std::filesystem::remove(file);
    DeleteDC(dc);
    DeleteObject(hatch);
    DeleteObject(d.bitmap);
}

}  // namespace

namespace {

// The LPARAM carries the address of the caller's vector. A nonzero return continues the
// enumeration, and the last one becomes the result of EnumFontFamiliesExW, hence the 1 expected
// below.
int collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM out)
{
    reinterpret_cast<std::vector<std::u16string>*>(out)->push_back(lf->lfFaceName);
    return 1;
}

TEST(Fonts, EnumerationListsOnlyTheEnginesFamiliesAndThePlatformNames)
{
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW all{};
    std::vector<std::u16string> names;
    EXPECT_EQ(EnumFontFamiliesExW(dc, &all, collect, reinterpret_cast<LPARAM>(&names), 0), 1);
    std::vector<std::u16string> want{u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Serif", u"Liberation Mono",
                                     u"Liberation Sans", u"Liberation Serif", u"Arial", u"Times New Roman",
                                     u"Courier New"};
    // Comparing whole vectors also fixes the order and rules out duplicates.
    EXPECT_EQ(names, want);
    DeleteDC(dc);
}

}  // namespace

namespace {

struct HeightCase {
    const char* name;
    LONG lfHeight;
    bool cell;  // positive heights give the cell, negative ones the em
};

class FontHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(FontHeight, FollowsTheCellOrEmRule)
{
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW lf{};
    lf.lfHeight = GetParam().lfHeight;
    std::char_traits<char16_t>::copy(lf.lfFaceName, u"Times New Roman", 15);
    HFONT f = CreateFontIndirectW(&lf);
    SelectObject(dc, f);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    // The em is the cell without its internal leading, so for -100 it is tmHeight -
    // tmInternalLeading that must come to about 100.
    LONG measured = GetParam().cell ? tm.tmHeight : tm.tmHeight - tm.tmInternalLeading;
    // One pixel of slack allows for rounding to whole pixels.
    EXPECT_NEAR(measured, std::abs(GetParam().lfHeight), 1);
    DeleteDC(dc);
    DeleteObject(f);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontHeight,
                         ::testing::Values(HeightCase{"Cell", 100, true}, HeightCase{"Em", -100, false},
                                           HeightCase{"SmallCell", 13, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
