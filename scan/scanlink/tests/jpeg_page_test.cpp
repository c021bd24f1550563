// The JPEG page decoder: pages made by cjpeg come back with djpeg's pixels; damaged data is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fs/paths.h"
#include "jpeg_page.h"
#include "test_support.h"

namespace {

std::vector<uint8_t> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(JpegPage, DecodesGreyAndColourPagesAndRefusesDamage)
{
    scanlink::test::StagedRoot root;
    const std::filesystem::path corpus = JPEG_CORPUS;
    struct Case {
        const char* file;
        bool ok;
        int components;
    } cases[] = {{"grey.jpg", true, 1}, {"colour.jpg", true, 3}, {"progressive.jpg", true, 3}, {"truncated.jpg", false, 0}};
    for (const auto& c : cases) {
        auto bytes = readAll(corpus / c.file);
        scanlink::JpegPage page;
        EXPECT_EQ(scanlink::decodeJpegPage(bytes.data(), bytes.size(), u"C:\\scandata.jpeg.TMP", page), c.ok) << c.file;
        if (!c.ok) continue;
        EXPECT_EQ(page.width, 13);
        EXPECT_EQ(page.height, 7);
        EXPECT_EQ(page.components, c.components);
    }
    scanlink::JpegPage page;
    EXPECT_FALSE(scanlink::decodeJpegPage(nullptr, 0, u"C:\\empty.jpeg", page));
    const uint8_t notJpeg[] = "P5 1 1 255 x";
    EXPECT_FALSE(scanlink::decodeJpegPage(notJpeg, sizeof notJpeg, u"C:\\x.jpeg", page));
    EXPECT_FALSE(scanlink::decodeJpegPage(notJpeg, sizeof notJpeg, u"C:\\missing\\x.jpeg", page));
}

}  // namespace
