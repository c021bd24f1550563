// BMP headers as SaveAsBMP writes them and BmpToJpg reads them, and the BMP-to-JPEG conversion itself.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/endian.h"
#include "bmp_file.h"
#include "bmp_to_jpeg.h"
#include "jpeg_codec.h"

using namespace imgwriter;

namespace {

// A bottom-up BMP with the given rows (top row first, already padded) and a palette of the depth's size.
std::vector<uint8_t> bmpFile(int width, int height, int bits, int32_t ppm, const std::vector<std::vector<uint8_t>>& rows)
{
    BmpLayout layout;
    EXPECT_TRUE(bmpLayoutFor(width, height, bits, ppm, layout));
    // The palette stays all zero. The bilevel test still expects set bits to come out white, so
    // its result rests on the bits and not on palette entries.
    std::vector<uint8_t> file(kBmpHeadersBytes + layout.paletteBytes);
    writeBmpHeaders(layout, std::span<uint8_t, kBmpHeadersBytes>(file.data(), kBmpHeadersBytes));
    // BMP stores the bottom row first, so the rows go in reversed.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) file.insert(file.end(), it->begin(), it->end());
    return file;
}

std::vector<uint8_t> toJpeg(const std::vector<uint8_t>& bmp, bool* ok = nullptr)
{
    std::vector<uint8_t> out;
    // The sink accepts everything, so a false result comes from the converter itself and not from
    // its output.
    const bool done = convertBmpToJpeg(bmp, 95, [&](const uint8_t* d, size_t n) {
        out.insert(out.end(), d, d + n);
        return true;
    });
    if (ok) *ok = done;
    return out;
}

}  // namespace

// A width of 33 at 8 bits is no multiple of four, so the sizes show the row padding: 36 x 7 = 252
// bytes of pixels after 54 of headers and 1024 of palette, 1330 in all.
TEST(BmpHeaders, AreWrittenFieldByField)
{
    BmpLayout layout;
    ASSERT_TRUE(bmpLayoutFor(33, 7, 8, 11811, layout));
    std::array<uint8_t, kBmpHeadersBytes> h{};
    writeBmpHeaders(layout, h);
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    EXPECT_EQ(ps::le32(&h[2]), 54u + 1024u + 36u * 7u);  // row of 33 bytes padded to 36
    EXPECT_EQ(ps::le32(&h[6]), 0u);
    EXPECT_EQ(ps::le32(&h[10]), 54u + 1024u);
    EXPECT_EQ(ps::le32(&h[14]), 40u);
    EXPECT_EQ(ps::le32(&h[18]), 33u);
    // A positive height marks the rows as stored bottom-up.
    EXPECT_EQ(ps::le32(&h[22]), 7u);
    EXPECT_EQ(ps::le16(&h[26]), 1u);
    EXPECT_EQ(ps::le16(&h[28]), 8u);
    EXPECT_EQ(ps::le32(&h[30]), 0u);
    EXPECT_EQ(ps::le32(&h[34]), 36u * 7u);
    EXPECT_EQ(ps::le32(&h[38]), 11811u);
    EXPECT_EQ(ps::le32(&h[42]), 11811u);
    EXPECT_EQ(ps::le32(&h[46]), 0u);
    EXPECT_EQ(ps::le32(&h[50]), 0u);
}

// Each case changes one field of a header that is otherwise valid, so a refusal can be put down to
// that field.
TEST(BmpHeaders, ReaderRefusesFilesBmpToJpgCannotTake)
{
    BmpLayout good;
    ASSERT_TRUE(bmpLayoutFor(10, 10, 24, 11811, good));
    std::array<uint8_t, kBmpHeadersBytes> base{};
    writeBmpHeaders(good, base);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int width;  // 2 or 4 bytes
    } cases[] = {
        {"magic", 0, 'X', 1},        {"core header", 14, 12, 4},     {"depth 4", 28, 4, 2},
        {"depth 32", 28, 32, 2},     {"width 0", 18, 0, 4},          {"negative width", 18, 0xFFFFFFF6, 4},
        {"top-down", 22, 0xFFFFFFF6, 4}, {"huge", 18, 0x7FFFFFFF, 4},
    };
    // As a signed 32-bit number 0xFFFFFFF6 is -10, so the top-down case has the same ten rows with
    // the sign turned.
    for (const Case& c : cases) {
        auto h = base;
        // Here `width` is the size of the patched field in bytes, not a picture width.
        if (c.width == 1) h[c.at] = static_cast<uint8_t>(c.value);
        if (c.width == 2) ps::put_le16(&h[c.at], static_cast<uint16_t>(c.value));
        if (c.width == 4) ps::put_le32(&h[c.at], c.value);
        BmpLayout layout;
        EXPECT_FALSE(readBmpHeaders(h, layout)) << c.what;
    }
    BmpLayout layout;
    // The unpatched header must pass, or the refusals above would prove nothing.
    EXPECT_TRUE(readBmpHeaders(base, layout));
}

// Dots per inch are ppm x 0.0254, and the expected values are the nearest multiples of five: 2834
// gives 71.98 and becomes 70, 8000 gives 203.2 and becomes 205. Zero stays zero.
TEST(BmpToJpeg, DensityIsRoundedToTheScannersSteps)
{
    struct Case {
        int32_t ppm;
        int dpi;
    } cases[] = {{11811, 300}, {2834, 70}, {8000, 205}, {3937, 100}, {23622, 600}, {5905, 150}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(bmpDensity(c.ppm), c.dpi) << c.ppm;
}

TEST(BmpToJpeg, ColourRowsComeOutTopDownInRedGreenBlue)
{
    // 16 x 16: the top half pure red (stored B,G,R = 0,0,255), the bottom half pure blue.
    std::vector<uint8_t> red, blue;
    for (int x = 0; x < 16; ++x) {
        red.insert(red.end(), {0, 0, 255});
        blue.insert(blue.end(), {255, 0, 0});
    }
    std::vector<std::vector<uint8_t>> rows(8, red);
    rows.insert(rows.end(), 8, blue);
    const std::vector<uint8_t> jpeg = toJpeg(bmpFile(16, 16, 24, 11811, rows));
    Raster r;
    ASSERT_TRUE(decompressJpeg(jpeg, r));
    ASSERT_EQ(r.components, 3);
    EXPECT_EQ(r.dpi, 300);
    // JPEG is lossy, so the checks use thresholds, on rows well away from the colour change at row
    // 8.
    EXPECT_GT(r.row(2)[0], 200);  // red on top
    EXPECT_LT(r.row(2)[2], 60);
    EXPECT_GT(r.row(13)[2], 200);  // blue below
    EXPECT_LT(r.row(13)[0], 60);
}

TEST(BmpToJpeg, BilevelSetBitsBecomeWhiteGray)
{
    // 16 pixels: the first 8 set (white), the rest clear (black), rows padded to 4 bytes.
    const std::vector<uint8_t> row = {0xFF, 0x00, 0, 0};
    // Eight equal rows make the row order irrelevant here; only bit order and polarity count.
    const std::vector<uint8_t> jpeg = toJpeg(bmpFile(16, 8, 1, 3937, std::vector(8, row)));
    Raster r;
    ASSERT_TRUE(decompressJpeg(jpeg, r));
    ASSERT_EQ(r.components, 1);
    EXPECT_EQ(r.dpi, 100);
    // Pixels 1 and 14 lie in different 8 x 8 blocks, each of a single shade, so the black and
    // white edge does not blur them.
    EXPECT_GT(r.row(4)[1], 230);
    EXPECT_LT(r.row(4)[14], 25);
}

TEST(BmpToJpeg, RefusesAFileWithMissingRows)
{
    // Three pixels take 9 bytes, padded to 12, so four rows make 48 bytes.
    std::vector<uint8_t> row(12, 0);
    std::vector<uint8_t> file = bmpFile(3, 4, 24, 11811, std::vector(4, row));
    bool ok = true;
    toJpeg(file, &ok);
    EXPECT_TRUE(ok);
    // Removes one padding byte of the last stored row. All pixels are still there, yet 47 bytes
    // instead of 48 must be refused.
    file.pop_back();
    toJpeg(file, &ok);
    EXPECT_FALSE(ok);
}
