// The JPEG page decoder: pages made by cjpeg come back with djpeg's pixels; damaged data is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <vector>

#include "fs/paths.h"
#include "jpeg_page.h"
#include "test_support.h"

namespace {

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// djpeg's pixels of a corpus file (PNM bytes after the header).
std::vector<uint8_t> djpeg(const std::filesystem::path& file)
{
    std::string command = "djpeg -pnm " + file.string();
    FILE* pipe = ::popen(command.c_str(), "r");
    std::vector<uint8_t> bytes;
    // An int, because fgetc must be able to return EOF as well as each of the 256 byte values; in
    // a char, 0xFF could pass for the end.
    int c;
    while ((c = std::fgetc(pipe)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    ::pclose(pipe);
    // "P5\n13 7\n255\n" or "P6...": three header lines.
    size_t at = 0;
    // Counting stops at the third newline, so pixels with the value 10 are left alone. For "P5\n13
    // 7\n255\n" the pixels start at byte 12; output with fewer than three newlines gives an empty
    // result.
    for (int lines = 0; lines < 3 && at < bytes.size(); ++at)
        if (bytes[at] == '\n') ++lines;
    return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end()};
}

// The comparison is byte for byte, without tolerance, so the decoder has to agree with djpeg in
// colour conversion, upsampling and rounding too.
TEST(JpegPage, PixelsEqualDjpegs)
{
    scanlink::test::StagedRoot root;
    for (const char* name : {"grey.jpg", "colour.jpg"}) {
        auto file = std::filesystem::path(JPEG_CORPUS) / name;
        auto bytes = readAll(file);
        scanlink::JpegPage page;
        ASSERT_TRUE(scanlink::decodeJpegPage(bytes.data(), bytes.size(), u"C:\\page.jpeg", page));
        // The page's rows are packed, so width * height * components is the whole buffer.
        std::vector<uint8_t> ours(page.pixels.get(), page.pixels.get() + size_t(page.width) * page.height * page.components);
        EXPECT_EQ(ours, djpeg(file)) << name;
    }
}

TEST(JpegPage, DecodesGreyAndColourPagesAndRefusesDamage)
{
    scanlink::test::StagedRoot root;
    const std::filesystem::path corpus = JPEG_CORPUS;
    struct Case {
        const char* file;
        bool ok;
        // Looked at for accepted files only; the refused ones carry 0 as a filler.
        int components;
    } cases[] = {{"grey.jpg", true, 1}, {"colour.jpg", true, 3}, {"progressive.jpg", true, 3}, {"truncated.jpg", false, 0},
                 // A 180-byte file whose header names a grey page of 32,525 x 63,743 pixels (2 GB).
                 {"finding-oom-page-size.jpg", false, 0},
                 // A progressive colour page of 64,269 x 65,496 pixels: libjpeg's coefficients alone are 12 GB.
                 {"finding-oom-progressive.jpg", false, 0}};
    for (const auto& c : cases) {
        auto bytes = readAll(corpus / c.file);
        scanlink::JpegPage page;
        EXPECT_EQ(scanlink::decodeJpegPage(bytes.data(), bytes.size(), u"C:\\scandata.jpeg.TMP", page), c.ok) << c.file;
        if (!c.ok) continue;
        EXPECT_EQ(page.width, 13);
        EXPECT_EQ(page.height, 7);
        EXPECT_EQ(page.components, c.components);
        // A successful decode must leave nothing behind at the path it was given.
        EXPECT_FALSE(std::filesystem::exists(*ps::fs::toHostPath(u"C:\\scandata.jpeg.TMP"))) << c.file;
    }
    scanlink::JpegPage page;
    EXPECT_FALSE(scanlink::decodeJpegPage(nullptr, 0, u"C:\\empty.jpeg", page));
    // The array counts its closing zero, so 13 bytes go in. They start like a PGM and not with FF
    // D8, the marker that opens a JPEG.
    const uint8_t notJpeg[] = "P5 1 1 255 x";
    EXPECT_FALSE(scanlink::decodeJpegPage(notJpeg, sizeof notJpeg, u"C:\\x.jpeg", page));
    EXPECT_FALSE(scanlink::decodeJpegPage(notJpeg, sizeof notJpeg, u"C:\\missing\\x.jpeg", page));
}

TEST(JpegPage, MatchComponentsSpreadsGreyAndAveragesColour)
{
    // Builds a page one row high that owns its buffer. The width follows from the byte count, so 6
    // bytes of 3 components make 2 pixels; the count must be a multiple of components.
    auto page = [](int components, std::initializer_list<uint8_t> bytes) {
        scanlink::JpegPage p;
        p.width = static_cast<int>(bytes.size()) / components;
        p.height = 1;
        p.components = components;
        p.pixels.reset(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), p.pixels.get());
        return p;
    };
    // The length comes from the page's own fields, so a conversion that changed the pixels but not
    // components would fail the comparison as well.
    auto bytes = [](const scanlink::JpegPage& p) {
        return std::vector<uint8_t>(p.pixels.get(), p.pixels.get() + size_t(p.width) * p.height * p.components);
    };
    auto grey = page(1, {0, 7, 255});
    ASSERT_TRUE(scanlink::matchComponents(grey, 3));
    EXPECT_EQ(grey.components, 3);
    EXPECT_EQ(bytes(grey), (std::vector<uint8_t>{0, 0, 0, 7, 7, 7, 255, 255, 255}));
    auto colour = page(3, {255, 255, 255, 30, 60, 90});
    ASSERT_TRUE(scanlink::matchComponents(colour, 1));
    // A plain average: (30 + 60 + 90) / 3 = 60, where the usual luma weights would give 54. White
    // sums to 765, which needs more than 8 bits before the division.
    EXPECT_EQ(bytes(colour), (std::vector<uint8_t>{255, 60}));
    ASSERT_TRUE(scanlink::matchComponents(colour, 1));  // already the job's kind: unchanged
    EXPECT_EQ(bytes(colour), (std::vector<uint8_t>{255, 60}));
    // A job of neither kind: the page stays as it was.
    EXPECT_FALSE(scanlink::matchComponents(colour, 2));
    EXPECT_FALSE(scanlink::matchComponents(colour, 0));
    EXPECT_EQ(colour.components, 1);
    EXPECT_EQ(bytes(colour), (std::vector<uint8_t>{255, 60}));
}

}  // namespace
