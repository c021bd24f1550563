// StretchBlt on memory DCs as GDI does it: a mirrored target covers the rectangle from the origin
// back, a bitmap blitted onto itself is read as it was before the call, and shrinking follows the
// stretch mode. The turned pictures are compared with ImageMagick's own turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "gdi/gdi.h"
#include "gdi/png.h"

namespace {

constexpr int W = 7, H = 5;

class Picture {
public:
    Picture(int w, int h) : width(w), height(h), dc(CreateCompatibleDC(nullptr))
    {
        BITMAPINFO bi{};
        bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~Picture()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Sets every pixel to colour(x, y).
    template <class Colour>
    void fill(Colour colour)
    {
        const int stride = (3 * width + 3) & ~3;
        std::vector<BYTE> rows(static_cast<size_t>(stride) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const COLORREF c = colour(x, y);
                BYTE* p = rows.data() + static_cast<size_t>(height - 1 - y) * stride + 3 * x;
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        BITMAPINFO bi{};
        bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        EXPECT_EQ(SetDIBits(dc, bitmap, 0, height, rows.data(), &bi, DIB_RGB_COLORS), height);
    }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// Every pixel its own colour.
void paint(Picture& p)
{
    p.fill([](int x, int y) { return RGB(30 * x + 10, 40 * y + 5, 3 * x + 7 * y); });
}

std::filesystem::path scratch()
{
    auto dir = std::filesystem::temp_directory_path() / ("stretch_test." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// The picture turned by ImageMagick, as rows of 0x00RRGGBB.
std::vector<COLORREF> turnedByImageMagick(HBITMAP reference)
{
    const auto dir = scratch();
    EXPECT_TRUE(ps::gdi::writePng(reference, dir / "ref.png"));
    const std::string command = "convert " + (dir / "ref.png").string() + " -rotate 180 -depth 8 " + (dir / "rot.ppm").string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "rot.ppm", std::ios::binary);
    std::vector<unsigned char> ppm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    int w = 0, h = 0, max = 0, consumed = 0;
    ppm.push_back(0);
    EXPECT_EQ(std::sscanf(reinterpret_cast<const char*>(ppm.data()), "P6 %d %d %d%n", &w, &h, &max, &consumed), 3);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    std::vector<COLORREF> out;
    const unsigned char* rgb = ppm.data() + consumed + 1;
    for (int i = 0; i < W * H; ++i) out.push_back(RGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
    return out;
}

std::vector<COLORREF> pixelsOf(HDC dc, int w, int h)
{
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(GetPixel(dc, x, y));
    return out;
}

TEST(StretchBlt, MirroredTargetEqualsImageMagicksTurn)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    Picture ref(W, H), turned(W, H), self(W, H);
    paint(ref);
    paint(self);
    const std::vector<COLORREF> expected = turnedByImageMagick(ref.bitmap);
    ASSERT_TRUE(StretchBlt(turned.dc, W - 1, H - 1, -W, -H, ref.dc, 0, 0, W, H, SRCCOPY));
    EXPECT_EQ(pixelsOf(turned.dc, W, H), expected) << "onto another bitmap";
    ASSERT_TRUE(StretchBlt(self.dc, W - 1, H - 1, -W, -H, self.dc, 0, 0, W, H, SRCCOPY));
    EXPECT_EQ(pixelsOf(self.dc, W, H), expected) << "onto its own bitmap";
}

// A one-pixel black line in every other column, halved: AND-ed in under BLACKONWHITE (the default of a
// new DC), dropped under COLORONCOLOR; WHITEONBLACK keeps the white.
TEST(StretchBlt, ShrinkingFollowsTheStretchMode)
{
    Picture lines(8, 2);
    lines.fill([](int x, int) { return x % 2 ? RGB(0, 0, 0) : RGB(255, 255, 255); });
    struct Case {
        int mode;
        COLORREF expected;
    } cases[] = {{0, RGB(0, 0, 0)}, {BLACKONWHITE, RGB(0, 0, 0)}, {COLORONCOLOR, RGB(255, 255, 255)}, {WHITEONBLACK, RGB(255, 255, 255)}};
    for (const Case& c : cases) {
        Picture half(4, 1);
        if (c.mode) {
            EXPECT_NE(SetStretchBltMode(half.dc, c.mode), 0);
        }
        ASSERT_TRUE(StretchBlt(half.dc, 0, 0, 4, 1, lines.dc, 0, 0, 8, 2, SRCCOPY));
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(half.dc, x, 0), c.expected) << "mode " << c.mode << " at " << x;
    }
}

}  // namespace
