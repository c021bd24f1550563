// BMP files: LoadImageW reads what ImageMagick writes, and refuses malformed headers with a reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "bmp_file.h"
#include "fs/test_root.h"
#include "gdi/gdi.h"

namespace {

// Checks BMP loading from two sides: files written by ImageMagick must load with the right pixels,
// and damaged or oversized headers must be refused with the expected reason. The loading tests go
// through LoadImageW and a temporary test root whose "c" directory serves as drive C. The refusal
// tests build the file's bytes in memory and call readBmp directly, so they can compare its error
// text. Both parameterised suites take their cases from tables, where a new row adds a test.
std::vector<BYTE> slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Written {
    const char* name;
    // Must end in "BMP3:" with no space after it, as the test appends the output path directly to
    // form ImageMagick's format prefix.
    const char* convertArgs;  // ImageMagick arguments that make the BMP
};

class ImageMagickBmp : public ::testing::TestWithParam<Written> {};

// ImageMagick runs twice: once to make the BMP, and once to turn that same BMP into a PPM, which
// serves as the reference. The test therefore compares two readers of one file and needs no stored
// expected pixels.
TEST_P(ImageMagickBmp, LoadImageWReadsThePixelsImageMagickWrote)
{
    ps::fs::ScopedTestRoot root;
    auto bmp = root.host() / "c" / "picture.bmp";
    auto ppm = root.host() / "c" / "picture.ppm";
    std::filesystem::create_directories(bmp.parent_path());
    ASSERT_EQ(std::system(("convert " + std::string(GetParam().convertArgs) + bmp.string()).c_str()), 0);
    ASSERT_EQ(std::system(("convert " + bmp.string() + " -depth 8 " + ppm.string()).c_str()), 0);
    HANDLE h = LoadImageW(nullptr, u"C:\\picture.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(h, nullptr) << GetLastError();
    BITMAP info{};
    ASSERT_EQ(GetObjectW(h, sizeof info, &info), static_cast<int>(sizeof info));
    // The binary PPM ImageMagick writes: "P6\n<w> <h>\n255\n" then RGB triples.
    auto p = slurp(ppm);
    int w = 0, hgt = 0, max = 0, consumed = 0;
    // The result is 3 because %n stores the number of characters read but is not counted as a
    // conversion.
    ASSERT_EQ(std::sscanf(reinterpret_cast<const char*>(p.data()), "P6 %d %d %d%n", &w, &hgt, &max, &consumed), 3);
    ASSERT_EQ(w, info.bmWidth);
    ASSERT_EQ(hgt, info.bmHeight);
    // One whitespace byte separates the maximum value from the pixels, hence the extra 1.
    const BYTE* rgb = p.data() + consumed + 1;
    HDC dc = CreateCompatibleDC(nullptr);
    std::vector<BYTE> out(static_cast<size_t>(w) * hgt * 4);
    BITMAPINFO bi{};
    // The negative height asks for rows from the top down, the order of the PPM, and 32 bits per
    // pixel leave no row padding, so one index i serves both buffers.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -hgt, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    ASSERT_EQ(GetDIBits(dc, static_cast<HBITMAP>(h), 0, hgt, out.data(), &bi, DIB_RGB_COLORS), hgt);
    for (int i = 0; i < w * hgt; ++i) {
        // GetDIBits stores blue, green, red and a fourth byte, while the PPM stores red, green,
        // blue; the fourth byte is not compared.
        EXPECT_EQ(out[4 * i + 2], rgb[3 * i]) << "red at " << i;
        EXPECT_EQ(out[4 * i + 1], rgb[3 * i + 1]) << "green at " << i;
        EXPECT_EQ(out[4 * i], rgb[3 * i + 2]) << "blue at " << i;
    }
    DeleteDC(dc);
    DeleteObject(h);
}

// The odd widths make row padding matter: 7 pixels of 24 bits take 21 bytes, stored as 24.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageMagickBmp,
    ::testing::Values(Written{"TrueColour", "-size 7x5 gradient:red-blue -type truecolor BMP3:"},
                      Written{"Palette", "-size 9x4 gradient:yellow-green -type palette -colors 16 BMP3:"},
                      Written{"Monochrome", "-size 13x3 pattern:checkerboard -monochrome BMP3:"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Broken {
    const char* name;
    size_t offset;     // byte to change in a good 2×2 24-bit file
    uint32_t value;
    // A width of 1 writes no byte: it cuts the file to `value` bytes and ignores the offset.
    int width;         // 1, 2 or 4 bytes
    const char* reason;
};

class MalformedBmp : public ::testing::TestWithParam<Broken> {};

TEST_P(MalformedBmp, IsRefusedNamingTheCheck)
{
    // File header, info header and pixels: a row of two 24-bit pixels takes 6 bytes, padded to 8,
    // so two rows take 16 and the file has 70 bytes.
    std::vector<BYTE> f(14 + 40 + 16, 0);
    f[0] = 'B';
    f[1] = 'M';
    ps::put_le32(&f[2], static_cast<uint32_t>(f.size()));
    ps::put_le32(&f[10], 54);
    ps::put_le32(&f[14], 40);
    ps::put_le32(&f[18], 2);
    ps::put_le32(&f[22], 2);
    ps::put_le16(&f[26], 1);
    ps::put_le16(&f[28], 24);
    // The untouched file must load first; otherwise a refusal below would not prove that the one
    // changed field caused it.
    ASSERT_NE(ps::gdi::readBmp(f).bitmap, nullptr);
    const Broken& b = GetParam();
    if (b.width == 4)
        ps::put_le32(&f[b.offset], b.value);
    else if (b.width == 2)
        ps::put_le16(&f[b.offset], static_cast<uint16_t>(b.value));
    else
        f.resize(b.value);
    auto r = ps::gdi::readBmp(f);
    EXPECT_EQ(r.bitmap, nullptr);
    EXPECT_EQ(r.error, b.reason);
}

// Each row breaks one thing in the 70-byte file. Cut to 60 bytes, it keeps only 6 of its 16 pixel
// bytes; cut to 20, it ends inside the headers. A bits offset of 20 points into the 54 bytes of
// headers, and an info header of 0x1000 bytes would run far past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedBmp,
    ::testing::Values(Broken{"Truncated", 0, 60, 1, "rows past the end"},
                      Broken{"HeaderOnly", 0, 20, 1, "file shorter than its headers"},
                      Broken{"BadSignature", 0, 0x4141, 2, "no \"BM\" signature"},
                      Broken{"HugeWidth", 18, 0x7FFFFFFF, 4, "image size"},
                      Broken{"ZeroHeight", 22, 0, 4, "image size"},
                      Broken{"OddBitCount", 28, 7, 2, "bit count"},
                      Broken{"RunLength", 30, 1, 4, "compression"},
                      Broken{"BitsBeforeHeaders", 10, 20, 4, "bits offset"},
                      Broken{"HeaderPastEnd", 14, 0x1000, 4, "info header size"}),
    [](const auto& info) { return std::string(info.param.name); });

// A header's size claims are weighed against the file and the engine's pixel limit before the bitmap
// is built, so a short file cannot make the reader ask for more memory than the file could fill.
TEST(BmpFile, ImageLargerThanTheFileOrThePixelLimitIsRefusedUnbuilt)
{
    // The limit is on the pixel count, 8192 × 8192 = 67108864. The negative height stays within
    // it, so that case must fail on its rows instead. In the last case the count is 2 to the power
    // 32, which would wrap to 0 in 32-bit arithmetic and slip under the limit.
    struct Case {
        int32_t width, height;
        uint16_t bpp;
        const char* reason;
    } cases[] = {
        {8192, 8192, 1, "rows past the end"},   // at the pixel limit, but 8 MiB of rows in a tiny file
        {4096, -4096, 32, "rows past the end"},
        {8193, 8192, 1, "image size"},          // one column past the limit
        {65536, 65536, 32, "image size"},       // 16 GiB of rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bpp));
        // The 8 bytes after the headers hold the two palette entries of a 1-bit image, so its
        // pixels start at 62 and those of the 32-bit cases at 54. The whole file is 126 bytes.
        std::vector<BYTE> f(14 + 40 + 2 * 4 + 64, 0);
        f[0] = 'B';
        f[1] = 'M';
        ps::put_le32(&f[10], 14 + 40 + (c.bpp == 1 ? 8 : 0));
        ps::put_le32(&f[14], 40);
        ps::put_le32(&f[18], static_cast<uint32_t>(c.width));
        ps::put_le32(&f[22], static_cast<uint32_t>(c.height));
        ps::put_le16(&f[26], 1);
        ps::put_le16(&f[28], c.bpp);
        auto r = ps::gdi::readBmp(f);
        EXPECT_EQ(r.bitmap, nullptr);
        EXPECT_EQ(r.error, c.reason);
    }
}

TEST(BmpFile, BitfieldsHeaderClaimingSeventeenGigabytesIsRefused)
{
    // 65282 × 65281 pixels of 32 bits, top-down, in 103 bytes.
    const std::vector<BYTE> f{
        0x42, 0x4D, 0x52, 0x20, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xFF, 0x42, 0x00, 0x00, 0x00,
        0x2C, 0x00, 0x00, 0x00, 0x02, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x01, 0x00,
        0x20, 0x00, 0x03, 0x00, 0x00, 0x00, 0x10, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x89, 0x8D,
        0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x8D, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8C, 0xF6, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0xA7, 0x00, 0xFF, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00,
    };
    // The rows would not fit in the file either, so the expected reason also fixes the order of
    // the checks: image size before row data.
    auto r = ps::gdi::readBmp(f);
    EXPECT_EQ(r.bitmap, nullptr);
    EXPECT_EQ(r.error, "image size");
}

TEST(LoadImage, MissingFileFailsWithTheFileLayersError)
{
    ps::fs::ScopedTestRoot root;
    // Clears any code left by earlier calls, so the value checked below must come from this load.
    SetLastError(0);
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\nothere.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
