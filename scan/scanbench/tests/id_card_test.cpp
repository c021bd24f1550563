// Identity cards: synthetic scanned cards (idcardmark) through the deskew, by angle, orientation and
// resolution; the merge's geometry and its clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "fs/mapping.h"
#include "fs/test_root.h"
#include "id_card_deskew.h"
#include "id_card_merge.h"
#include "image_save.h"

namespace scanbench {
namespace {

namespace fs = std::filesystem;

// A card page drawn by idcardmark, read back as gray rows.
cv::Mat drawCard(const std::string& options)
{
    const fs::path out = fs::temp_directory_path() / ("idcard-" + std::to_string(::getpid()) + ".pnm");
    const std::string command = std::string(IDCARDMARK_PATH) + " card " + options + " --out " + out.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    cv::Mat gray(height, width, CV_8UC1);
    in.read(reinterpret_cast<char*>(gray.data), static_cast<std::streamsize>(gray.total()));
    fs::remove(out);
    return gray;
}

// A page in the page store holding `pixels` (8-bit gray, or 24-bit with the gray in every channel).
void makePage(CMappedImage& page, const cv::Mat& gray, int bits, int dpi)
{
    cv::Mat pixels = gray;
    if (bits == 24) cv::cvtColor(gray, pixels, cv::COLOR_GRAY2BGR);
    const int stride = ((bits * gray.cols + 31) / 32) * 4;
    ASSERT_TRUE(page.CreateMapping(static_cast<DWORD>(stride * gray.rows)));
    page.SetImageInfo(gray.cols, gray.rows, bits, stride, dpi);
    void* data = nullptr;
    void* view = page.GetDataHandle(0, static_cast<DWORD>(stride * gray.rows), &data);
    ASSERT_NE(view, nullptr);
    for (int y = 0; y < gray.rows; ++y)
        std::memcpy(static_cast<uint8_t*>(data) + static_cast<size_t>(y) * stride, pixels.ptr(y), pixels.cols * pixels.elemSize());
    UnmapViewOfFile(view);
}

// The gray rows of a stored card side.
cv::Mat readCard(const CMappedImage& card)
{
    const ImgWriterImage& image = card.m_image;
    const int channels = image.m_iBitsPerPixel / 8;
    void* data = nullptr;
    void* view = card.GetDataHandle(0, static_cast<DWORD>(image.m_iLineBytes * image.m_iHeight), &data);
    EXPECT_NE(view, nullptr);
    cv::Mat rows(image.m_iHeight, image.m_iWidth, CV_8UC(channels));
    for (int y = 0; y < image.m_iHeight; ++y)
        std::memcpy(rows.ptr(y), static_cast<uint8_t*>(data) + static_cast<size_t>(y) * image.m_iLineBytes,
                    static_cast<size_t>(image.m_iWidth) * channels);
    UnmapViewOfFile(view);
    cv::Mat gray = rows;
    if (channels == 3) cv::cvtColor(rows, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

struct CardShape {
    double widthMm, heightMm, skew;
    int tallBarsTop, tallBarsBottom;   // marks over 3 mm tall in the top and bottom thirds of the card
};

// Measures the card in an image: its minimum-area rectangle, and where its tall digit bars stand.
CardShape measure(const cv::Mat& gray, int dpi)
{
    cv::Mat mask;
    cv::threshold(gray, mask, 240, 255, cv::THRESH_BINARY_INV);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    size_t largest = 0;
    for (size_t i = 0; i < contours.size(); ++i)
        if (cv::contourArea(contours[i]) > cv::contourArea(contours[largest])) largest = i;
    CardShape shape{};
    if (contours.empty()) return shape;
    const cv::RotatedRect r = cv::minAreaRect(contours[largest]);
    const double mm = 25.4 / dpi;
    shape.widthMm = std::max(r.size.width, r.size.height) * mm;
    shape.heightMm = std::min(r.size.width, r.size.height) * mm;
    double skew = std::fmod(r.angle, 90.0);
    shape.skew = std::min(std::abs(skew), 90 - std::abs(skew));
    const cv::Rect box = cv::boundingRect(contours[largest]);
    cv::Mat dark;
    cv::threshold(gray(box), dark, 128, 255, cv::THRESH_BINARY_INV);
    std::vector<std::vector<cv::Point>> marks;
    cv::findContours(dark, marks, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    for (const auto& m : marks) {
        const cv::Rect b = cv::boundingRect(m);
        if (b.height < 3.0 / mm || b.width > 2.0 / mm) continue;   // the digit bars: 4 mm tall, 1 mm wide
        if (b.y + b.height < box.height / 3) ++shape.tallBarsTop;
        if (b.y > 2 * box.height / 3) ++shape.tallBarsBottom;
    }
    return shape;
}

struct DeskewCase {
    const char* name;
    int dpi;
    int bits;
    std::string options;
};

TEST(IdCard, DeskewStraightensAndTurnsUpright)
{
    ps::fs::ScopedTestRoot root;
    const std::vector<DeskewCase> cases = {
        {"upright +7 on A4", 300, 8, "--angle 7"},
        {"upside down -5, colour", 300, 24, "--angle -5 --upside-down --page none"},
        {"portrait +3", 300, 8, "--angle 3 --portrait --page none"},
        {"portrait upside down -2", 300, 24, "--angle -2 --portrait --upside-down --page none"},
        {"no mark, upside down: the bars decide", 300, 8, "--angle 4 --upside-down --no-mark --page none"},
        {"75 dpi upside down on A4", 75, 8, "--angle 6 --upside-down"},
        {"200 dpi upside down", 200, 8, "--angle 2 --upside-down --page none"},
        {"600 dpi upside down", 600, 8, "--angle 5 --upside-down --page none"},
    };
    for (const DeskewCase& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat scan = drawCard("--dpi " + std::to_string(c.dpi) + " " + c.options);
        CMappedImage page;
        makePage(page, scan, c.bits, c.dpi);
        CImageSave save;
        ASSERT_EQ(save.AutoIDCardscanDeskew(u"C:\\out.bmp", page), 1);
        ASSERT_EQ(save.CardCount(), 1);
        const CMappedImage& card = *save.m_cards[0];
        EXPECT_EQ(card.m_image.m_iWidth % 4, 0);
        EXPECT_EQ(card.m_image.m_iBitsPerPixel, c.bits);
        EXPECT_EQ(card.m_image.m_iResolution, c.dpi);
        const CardShape shape = measure(readCard(card), c.dpi);
        const double tolerance = c.dpi == 75 ? 1.5 : 1.0;
        EXPECT_NEAR(shape.widthMm, 85.6, tolerance);
        EXPECT_NEAR(shape.heightMm, 54.0, tolerance);
        EXPECT_LE(shape.skew, 0.5);
        if (c.dpi >= 150) {   // at 75 dpi a 1 mm bar is 3 pixels and the count is not reliable
            EXPECT_EQ(shape.tallBarsBottom, 18);
            EXPECT_EQ(shape.tallBarsTop, 0);
        }
    }
}

TEST(IdCard, BoxesAndRefusals)
{
    EXPECT_EQ(cardBox(300)->width, 1112);
    EXPECT_EQ(cardBox(300)->height, 701);
    EXPECT_EQ(cardBox(400)->width, 1483);   // round(400 × 94.2 / 25.4)
    EXPECT_EQ(cardBox(400)->height, 935);
    EXPECT_FALSE(cardBox(601));

    ps::fs::ScopedTestRoot root;
    CImageSave save;
    CMappedImage big;
    makePage(big, cv::Mat(40, 40, CV_8UC1, cv::Scalar(255)), 8, 1200);
    EXPECT_EQ(save.AutoIDCardscanDeskew(u"C:\\out.bmp", big), 0);
    EXPECT_EQ(save.CreateIDCardFile(u"C:\\out.bmp", big), 0);
    CMappedImage bilevel;
    makePage(bilevel, cv::Mat(40, 40, CV_8UC1, cv::Scalar(255)), 8, 300);
    bilevel.m_image.m_iBitsPerPixel = 1;
    EXPECT_EQ(save.AutoIDCardscanDeskew(u"C:\\out.bmp", bilevel), 0);   // no channel count: -4
    EXPECT_EQ(save.CardCount(), 0);
}

TEST(IdCard, WhitePageGivesTheCornerOfTheCardSize)
{
    ps::fs::ScopedTestRoot root;
    for (const int width : {2480, 603}) {   // an A4 page, and an 8-bit page whose width is not a multiple of 8
        CMappedImage page;
        cv::Mat white(width == 2480 ? 3508 : 700, width, CV_8UC1, cv::Scalar(255));
        makePage(page, white, 8, 300);
        CImageSave save;
        ASSERT_EQ(save.AutoIDCardscanDeskew(u"C:\\out.bmp", page), 1);
        // The narrow page is described 608 wide (8-bit rows rounded up to 8), so its corner is 608 wide.
        EXPECT_EQ(save.m_cards[0]->m_image.m_iWidth, width == 2480 ? 1012 : 608);
        EXPECT_EQ(save.m_cards[0]->m_image.m_iHeight, 637);
        // Columns added to round the width are white.
        const cv::Mat card = readCard(*save.m_cards[0]);
        EXPECT_EQ(cv::countNonZero(card != 255), 0);
    }
}

TEST(IdCard, MergeGeometryByLayout)
{
    struct Case {
        int layout, w1, h1, w2, h2;
        MergeGeometry expected;
    };
    const std::vector<Case> cases = {
        {0, 1112, 701, 1112, 701, {2480, 3508, 684, 526, 684, 2280}},
        {1, 1112, 701, 1112, 701, {2480, 3508, 684, 88, 684, 965}},
        // 75 mm sides (886 pixels) are taller than a quarter page (877): the first side starts at 0, the
        // second at 877 + (877 - 886) / 2.
        {1, 1112, 886, 1112, 886, {2480, 3508, 684, 0, 684, 873}},
        {2, 1112, 701, 1000, 650, {2480, 3508, 64, 526, 1360, 552}},
        {3, 1112, 701, 1112, 701, {2480, 1748, 64, 523, 1304, 523}},
        {9, 1112, 701, 1112, 701, {2480, 3508, 684, 526, 684, 2280}},
    };
    for (const Case& c : cases) {
        const MergeGeometry g = mergeGeometry(c.layout, 300, c.w1, c.h1, c.w2, c.h2);
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(g.width, c.expected.width);
        EXPECT_EQ(g.height, c.expected.height);
        EXPECT_EQ(g.x1, c.expected.x1);
        EXPECT_EQ(g.y1, c.expected.y1);
        EXPECT_EQ(g.x2, c.expected.x2);
        EXPECT_EQ(g.y2, c.expected.y2);
    }
    const MergeGeometry plain = plainMergeGeometry(300, 2480);
    EXPECT_EQ(plain.width, 2480);
    EXPECT_EQ(plain.height, 3508);
    EXPECT_EQ(plain.y2, 1754);
    EXPECT_EQ(plainMergeGeometry(300, 2600).width, 2600);
}

// The merged page as the BMP saver receives it.
cv::Mat g_saved;
int captureBmp(ImgWriterImage* image, const WCHAR*)
{
    const auto* page = reinterpret_cast<CMappedImage*>(image);
    g_saved = readCard(*page);
    return 1;
}

TEST(IdCard, MergeClipsSidesToThePage)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        const char* name;
        bool plain;
        int layout, w, h;
    };
    // Sides filled black: every black pixel of the page must come from a side placed inside it.
    for (const Case& c : {Case{"layout 1, two 75 mm sides", false, 1, 1112, 886},
                          Case{"without deskew, two A4 pages", true, 0, 2480, 3508}}) {
        SCOPED_TRACE(c.name);
        CImageSave save;
        save.m_pSaveAsBMP = captureBmp;
        save.m_nKeptSaveType = kSaveBmp;
        for (int i = 0; i < 2; ++i) {
            CMappedImage side;
            makePage(side, cv::Mat(c.h, c.w, CV_8UC1, cv::Scalar(0)), 8, 300);
            ASSERT_EQ(save.CreateIDCardFile(u"C:\\out.bmp", side), 1);
        }
        g_saved.release();
        const int saved = c.plain ? save.IDCardMergewithoutDeskew(u"C:\\out.bmp") : save.IDCardMerge(u"C:\\out.bmp", c.layout);
        EXPECT_EQ(saved, 1);
        ASSERT_EQ(g_saved.cols, 2480);
        ASSERT_EQ(g_saved.rows, 3508);
        EXPECT_EQ(save.CardCount(), 0);
        EXPECT_FALSE(save.m_cards[0] || save.m_cards[1]);
        if (c.plain) {
            EXPECT_EQ(cv::countNonZero(g_saved), 0);   // both halves covered, the second cut at the page's end
        } else {
            EXPECT_EQ(cv::countNonZero(g_saved(cv::Rect(684, 0, 1112, 873 + 886)) != 0), 0);
            EXPECT_EQ(cv::countNonZero(g_saved(cv::Rect(0, 873 + 886, 2480, 3508 - 873 - 886)) == 0), 0);
        }
    }
}

}  // namespace
}  // namespace scanbench
