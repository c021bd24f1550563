// The row walker over the caller's mapping: windows mapped ahead and unmapped behind by the read-ahead thread.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fs/folders.h"
#include "fs/test_root.h"
#include "imgwriter/imgwriter.h"
#include "jpeg_codec.h"
#include "row_views.h"
#include "support/test_pages.h"

using namespace imgwriter;
using namespace imgwriter::test;

namespace {

// Every byte of the page tells its row and column apart from its neighbours'.
PagePixels numberedPage(int width, int height, int bits)
{
    PagePixels page{width, height, bits, {}};
    page.rows.resize(static_cast<size_t>(page.lineBytes()) * height);
    for (size_t i = 0; i < page.rows.size(); ++i) page.rows[i] = static_cast<uint8_t>(i * 131 + i / 251);
    return page;
}

bool rowEquals(const BYTE* got, const PagePixels& page, int y)
{
    return got && std::memcmp(got, page.row(y), page.lineBytes()) == 0;
}

}  // namespace

TEST(RowViews, HandOutEveryRowInEitherOrderWhateverTheWindowSize)
{
    const PagePixels page = numberedPage(301, 97, 24);  // 904-byte rows
    MappedPage mapped(page);
    const uint32_t stride = page.lineBytes();
    struct Case {
        RowViews::Order order;
        uint64_t windowBytes;
    };
    // One row a window, a few rows, windows that do not divide the page, and the whole page in one.
    for (const Case& c : {Case{RowViews::Order::TopDown, 1}, Case{RowViews::Order::TopDown, 4 * 904},
                          Case{RowViews::Order::TopDown, 10000}, Case{RowViews::Order::TopDown, 1u << 20},
                          Case{RowViews::Order::BottomUp, 1}, Case{RowViews::Order::BottomUp, 10000},
                          Case{RowViews::Order::BottomUp, 1u << 20}}) {
        SCOPED_TRACE(::testing::Message() << "bottom-up " << (c.order == RowViews::Order::BottomUp) << ", window "
                                          << c.windowBytes);
        RowViews views(*mapped.image(), stride, stride, c.order, c.windowBytes);
        for (int i = 0; i < page.height; ++i) {
            const int y = c.order == RowViews::Order::TopDown ? i : page.height - 1 - i;
            ASSERT_TRUE(rowEquals(views.row(y), page, y)) << "row " << y;
        }
    }
}

TEST(RowViews, JumpsBackAndForthAndRefusesRowsPastTheMapping)
{
    const PagePixels page = numberedPage(301, 97, 24);
    const uint32_t stride = page.lineBytes();
    // The mapping ends in the middle of row 90: rows 0..89 are there, the rest are not.
    MappedPage mapped(page, 300, stride * 90 + stride / 2);
    RowViews views(*mapped.image(), stride, stride, RowViews::Order::TopDown, 5 * stride);
    for (int y : {0, 1, 7, 3, 40, 39, 89, 2, 88, 45}) EXPECT_TRUE(rowEquals(views.row(y), page, y)) << "row " << y;
    for (int y : {90, 96, 97, -1}) EXPECT_EQ(views.row(y), nullptr) << "row " << y;
    // A refused row leaves the walker able to go on.
    EXPECT_TRUE(rowEquals(views.row(85), page, 85));
    for (int y = 85; y < 90; ++y) EXPECT_TRUE(rowEquals(views.row(y), page, y)) << "row " << y;
    EXPECT_EQ(views.row(90), nullptr);
}

// A page of many windows goes through the read-ahead; the files must not tell.
TEST(RowViews, SaversOfAPageOfManyWindowsWriteWhatTheRowsInMemoryGive)
{
    ps::fs::ScopedTestRoot root;
    ASSERT_TRUE(CreateDirectoryW(u"C:\\out", nullptr));
    const PagePixels page = numberedPage(1001, 2300, 24);  // 6.9 MB: four windows
    ASSERT_GT(page.rows.size(), 3 * kRowWindowBytes);
    MappedPage mapped(page);

    ASSERT_EQ(SaveAsJPG(mapped.image(), u"C:\\out\\page.jpg", 90), 1);
    JpegSettings settings{page.width, page.height, 3, 90, 300};
    std::vector<uint8_t> fromMemory;
    ASSERT_TRUE(compressJpeg(
        settings, [&](int y) { return page.row(y); },
        [&](const uint8_t* data, size_t size) {
            fromMemory.insert(fromMemory.end(), data, data + size);
            return true;
        }));
    EXPECT_TRUE(readHostFile(host(u"C:\\out\\page.jpg")) == fromMemory);

    // BMP rows go bottom-up, blue first.
    ASSERT_EQ(SaveAsBMP(mapped.image(), u"C:\\out\\page.bmp"), 1);
    const std::vector<uint8_t> bmp = readHostFile(host(u"C:\\out\\page.bmp"));
    const size_t line = page.lineBytes();
    ASSERT_EQ(bmp.size(), 54 + line * page.height);
    size_t differ = 0;
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* stored = bmp.data() + 54 + (page.height - 1 - y) * line;
        for (int x = 0; x < page.width; ++x)
            for (int c = 0; c < 3; ++c) differ += stored[3 * x + c] != page.row(y)[3 * x + 2 - c];
    }
    EXPECT_EQ(differ, 0u);
}
