// Blank-page detection on pages made here: dots around the minimum box area, stripes around the deviation
// limit, the depths the detector refuses and its diagnostic log.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <vector>

#include "blank_page.h"
#include "fs/mapping.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "fs/test_root.h"

namespace scanbench {
namespace {

using Painter = std::function<uint8_t(int x, int y)>;

// A page in the page store whose every sample is painted by `paint` (all channels alike).
void makePage(CMappedImage& page, int width, int height, int bits, int dpi, const Painter& paint)
{
    const int stride = ((bits * width + 31) / 32) * 4;
    ASSERT_TRUE(page.CreateMapping(static_cast<DWORD>(stride * height)));
    page.SetImageInfo(width, height, bits, stride, dpi);
    void* data = nullptr;
    void* view = page.GetDataHandle(0, static_cast<DWORD>(stride * height), &data);
    ASSERT_NE(view, nullptr);
    auto* rows = static_cast<uint8_t*>(data);
    std::memset(rows, 0xEE, static_cast<size_t>(stride) * height);   // padding that must not count
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (bits == 1) {
                if (paint(x, y) != 0) rows[y * stride + x / 8] |= 0x80 >> (x % 8);
                else rows[y * stride + x / 8] &= ~(0x80 >> (x % 8));
                continue;
            }
            for (int c = 0; c < bits / 8; ++c) rows[y * stride + x * (bits / 8) + c] = paint(x, y);
        }
    UnmapViewOfFile(view);
}

Painter white() { return [](int, int) -> uint8_t { return 255; }; }
Painter dot(int size, int at = 90) { return [=](int x, int y) -> uint8_t { return x >= at && x < at + size && y >= at && y < at + size ? 0 : 255; }; }
Painter stripes(uint8_t dark) { return [=](int x, int) -> uint8_t { return x % 2 ? dark : 255; }; }

struct Case {
    const char* name;
    int bits;
    int dpi;
    Painter paint;
    bool blank;
};

TEST(BlankPage, DotsStripesAndDepths)
{
    ps::fs::ScopedTestRoot root;
    // 270 × 200 at 300 dpi leaves a 200 × 130 region inside the 35-pixel margin: an even number of
    // columns, so the stripes give a deviation of exactly 15 (255/225) or 15.5 (255/224), and large enough
    // that a 9 × 9 black dot keeps the deviation at 14.2, so that the box area alone decides.
    const std::vector<Case> cases = {
        {"white gray", 8, 300, white(), true},
        {"white colour", 24, 300, white(), true},
        {"dot 8x8 (64 is not above 70)", 8, 300, dot(8), true},
        {"dot 8x8 colour", 24, 300, dot(8), true},
        {"dot 9x9 (81)", 8, 300, dot(9), false},
        {"dot 9x9 colour", 24, 300, dot(9), false},
        {"stripes 255/225, s = 15", 8, 300, stripes(225), true},
        {"stripes 255/225 colour", 24, 300, stripes(225), true},
        {"stripes 255/224, s = 15.5", 8, 300, stripes(224), false},
        {"dot inside the margin only", 8, 300, dot(20, 5), true},
        {"white 1-bit is never blank", 1, 300, white(), false},
        {"400 dpi: a 2x2 dot counts", 8, 400, dot(2, 100), false},
        {"400 dpi white", 8, 400, white(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMappedImage page;
        makePage(page, 270, 200, c.bits, c.dpi, c.paint);
        EXPECT_EQ(IsBlankPage(page) == TRUE, c.blank);
    }
}

TEST(BlankPage, SixHundredDpiMinimumArea)
{
    ps::fs::ScopedTestRoot root;
    // 16 × 16 with the 7 × 7 close stays 256 (not above 275): blank; 17 × 17 = 289 is not. The
    // 300 × 300 region inside the 70-pixel margin keeps the deviation below 15 for both.
    for (auto [size, blank] : {std::pair{16, true}, std::pair{17, false}}) {
        CMappedImage page;
        makePage(page, 440, 440, 8, 600, dot(size, 150));
        EXPECT_EQ(IsBlankPage(page) == TRUE, blank) << size;
    }
}

TEST(BlankPage, RefusedDescriptionsAreNotBlank)
{
    std::vector<uint8_t> pixels(16 * 8, 255);
    IMGInFO info;
    info.inputDataHeight = 8;
    info.inputDataWidth = 16;
    info.inputDataChannels = 1;
    info.InputDataLineByte = 16;
    info.inputDataByteSize = 128;
    info.intputDataDPI = 75;
    int status = 7;
    EXPECT_EQ(DetectBlankPage(nullptr, info, status), kNoPixels);
    EXPECT_EQ(status, 0);
    IMGInFO size = info;
    size.inputDataByteSize = 127;
    EXPECT_EQ(DetectBlankPage(pixels.data(), size, status), kBadByteSize);
    IMGInFO channels = info;
    channels.inputDataChannels = 2;
    EXPECT_EQ(DetectBlankPage(pixels.data(), channels, status), kBadChannels);
    // Rows wider than their stride would read past each row.
    IMGInFO wide = info;
    wide.inputDataChannels = 3;
    EXPECT_EQ(DetectBlankPage(pixels.data(), wide, status), kBadByteSize);
    // A page no larger than its margins (75 dpi: 8 pixels each side) is kept.
    EXPECT_EQ(DetectBlankPage(pixels.data(), info, status), kNoPixels);
    EXPECT_EQ(status, 0);
}

TEST(BlankPage, StepsGoToTheTimeStampedLog)
{
    ps::fs::ScopedTestRoot root;
    CMappedImage page;
    makePage(page, 270, 200, 8, 300, white());
    ASSERT_TRUE(IsBlankPage(page));
    WCHAR temp[260] = {};
    ASSERT_NE(GetTempPathW(260, temp), 0u);
    const auto log = *ps::fs::toHostPath(std::u16string(temp) + u"scanlld_debug.log");
    std::ifstream in(log);
    ASSERT_TRUE(in) << log;
    std::string line;
    int lines = 0;
    const std::regex stamp(R"(\d{4}-\d{2}-\d{2}  \d{2}:\d{2}:\d{2} ---->.*\r)");
    bool status = false;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_TRUE(std::regex_match(line, stamp)) << line;
        status = status || line.find("the blankPageDetect status=1") != std::string::npos;
    }
    EXPECT_GE(lines, 6);
    EXPECT_TRUE(status);
}

}  // namespace
}  // namespace scanbench
