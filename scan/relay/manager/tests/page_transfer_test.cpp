// A push-scan event through the scan thread into files in the save folder, with the error window and the
// opening of the image or its folder at the end of the job.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/debug.h"
#include "clock/time.h"
#include "fs/files.h"
#include "fs/find.h"
#include "fs/folders.h"
#include "fs/test_root.h"
#include "gdiplus/gdiplus.h"
#include "lldsim_support.h"
#include "page_transfer.h"
#include "push_job.h"
#include "fs/paths.h"
#include "temp_folder.h"

namespace scanrelay {
namespace {

using namespace scanrelay::test;

class PageTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv("PRINTSUITE_DISKFREE");
        stageSim();
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        CreateDirectoryW(u"C:\\Scans", nullptr);
        ps::debug::clear();
    }
    void TearDown() override { GdiplusShutdown(token_); }

    struct Outcome {
        std::vector<std::u16string> files;
        std::vector<std::pair<int, int>> errors;  // status, string
        std::vector<std::u16string> opened;
    };

    // One job from the monitor's characters with the double delivering pixels x lines.
    Outcome press(const char16_t* characters, int pixels, int lines, PageTransferSettings settings,
                  std::initializer_list<int32_t> answers = {})
    {
        Outcome outcome;
        common::relay::EventData event;
        EXPECT_TRUE(EventFromCharacters(characters, {}, event));
        PushJob job = DecodePushEvent(event, {}).job;
        CPageTransfer transfer({}, settings, job);
        transfer.errorWindow = [&](int status, int id) { outcome.errors.emplace_back(status, id); };
        transfer.openImage = [&](const std::u16string& f) { outcome.opened.push_back(u"image " + f); };
        transfer.openFolder = [&](const std::u16string& f) { outcome.opened.push_back(u"folder " + f); };
        CScanUtility utility({});
        EXPECT_EQ(utility.scanner().InitDevmonInterfaces(kSimLibrary), 0);
        simPage(pixels, lines);
        simNextAnswers(answers);
        TransferContext context;
        PushJob decoded;
        std::u16string folder = settings.saveFolder;
        PushJobStart start{u"\\\\.\\Usbscan3", folder.c_str(), &transfer,
                           [&](int s) { transfer.ShowErrorMsg(s); }, {}};
        if (DecodeScanRelayEvent(event, start, {}, utility, context, decoded)) utility.WaitScanThread();
        outcome.files = transfer.files();
        return outcome;
    }

    ps::fs::ScopedTestRoot root_;
    ULONG_PTR token_ = 0;
};

TEST_F(PageTransfer, PngPagesLandInTheFolderAndItOpens)
{
    // 75 dpi colour business card as PNG, from the feeder (several pages): two sheets.
    Outcome o = press(u"026510", 265, 162, {u"C:\\Scans", 0, 1}, {0, 2});
    ASSERT_EQ(o.files.size(), 2u);
    for (const auto& f : o.files) {
        EXPECT_EQ(f.substr(0, 13), u"C:\\Scans\\img-");
        EXPECT_EQ(f.substr(f.size() - 4), u".png");
        auto host = ps::fs::toHostPath(f);
        FILE* in = popen(("identify -format '%w %h' " + host->string() + " 2>/dev/null").c_str(), "r");
        char size[32] = {};
        std::fgets(size, sizeof size, in);
        pclose(in);
        EXPECT_STREQ(size, "265 162");
    }
    EXPECT_EQ(o.files[0].substr(o.files[0].size() - 8), u"-000.png");
    EXPECT_EQ(o.files[1].substr(o.files[1].size() - 8), u"-001.png");
    EXPECT_TRUE(o.errors.empty());
    EXPECT_EQ(o.opened, std::vector<std::u16string>{u"folder C:\\Scans\\"});
    EXPECT_NE(ps::debug::contents().find("now m_lstScanFile count:2"), std::string::npos);
}

TEST_F(PageTransfer, MultiPagePdfIsMergedFromTemporaryPages)
{
    // Two sheets from the feeder as one PDF: the pages go through temporary JPEGs, merged at the end.
    Outcome o = press(u"026210", 265, 162, {u"C:\\Scans", 0, 1}, {0, 2});
    ASSERT_EQ(o.files.size(), 1u);
    EXPECT_EQ(o.files[0].substr(o.files[0].size() - 8), u"-000.pdf");
    EXPECT_TRUE(o.errors.empty());
    std::string info;
    FILE* in = popen(("pdfinfo '" + ps::fs::toHostPath(o.files[0])->string() + "' 2>&1").c_str(), "r");
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) info.append(chunk, n);
    pclose(in);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       254 x 155 pts"), std::string::npos) << info;  // 265 x 162 at 75 dpi
    std::string log = ps::debug::contents();
    EXPECT_NE(log.find("-------CreatePdfFromJpg------------start"), std::string::npos);
    // No temporary page stays behind.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((ProcessTempFolder() + u"Jpg*").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST_F(PageTransfer, SingleImageOpensWhenAsked)
{
    Outcome o = press(u"026500", 265, 162, {u"C:\\Scans", 1, 0});
    ASSERT_EQ(o.files.size(), 1u);
    EXPECT_EQ(o.opened, std::vector<std::u16string>{u"image " + o.files[0]});
}

TEST_F(PageTransfer, FailuresShowTheirStringOnce)
{
    // The folder deleted since it was chosen: the folder error before the scanner is asked.
    Outcome gone = press(u"026500", 265, 162, {u"C:\\Gone", 0, 1});
    EXPECT_EQ(gone.errors, (std::vector<std::pair<int, int>>{{kStatusFolderMissing, 8016}}));
    EXPECT_TRUE(gone.opened.empty());
    // Too little disk space: -54 and string 8019, nothing written.
    ::setenv("PRINTSUITE_DISKFREE", "1000", 1);
    Outcome full = press(u"026500", 265, 162, {u"C:\\Scans", 0, 1});
    ::unsetenv("PRINTSUITE_DISKFREE");
    EXPECT_EQ(full.errors, (std::vector<std::pair<int, int>>{{kStatusDiskFull, 8019}}));
    EXPECT_TRUE(full.files.empty());
    EXPECT_TRUE(full.opened.empty());
    // A page the saver cannot write (a grey JPEG, with no ImgWriter beside this program for its
    // BmpToJpg) ends the job with the general error.
    Outcome grey = press(u"016100", 265, 162, {u"C:\\Scans", 0, 1});
    EXPECT_EQ(grey.errors, (std::vector<std::pair<int, int>>{{-1, 8017}}));
    EXPECT_TRUE(grey.files.empty());
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(u"C:\\Scans\\*.jpg", &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);  // no empty page left behind
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST(PageTransferErrors, StatusToString)
{
    struct Case {
        int status, id;
    } cases[] = {{3, 8018}, {6, 8023}, {7, 8024}, {8, 8026}, {12, 8017}, {26, 8019}, {-54, 8019},
                 {30, 8032}, {-55, 8021}, {-51, 8016}, {-1, 8017}, {-40, 8017}, {99, 8017}};
    for (const auto& c : cases) EXPECT_EQ(ErrorStringId(c.status), c.id) << c.status;
    CPageTransfer transfer({}, {}, {});
    std::vector<int> shown;
    transfer.errorWindow = [&](int status, int) { shown.push_back(status); };
    ps::debug::clear();
    transfer.ShowErrorMsg(2);
    transfer.ShowErrorMsg(30);
    EXPECT_EQ(shown, std::vector<int>{30});
    std::string log = ps::debug::contents();
    EXPECT_NE(log.find("ShowErrorMsg::ErrorCode:2"), std::string::npos);
    EXPECT_NE(log.find("ScanLink_ERROR_ABORT"), std::string::npos);
}

}  // namespace
}  // namespace scanrelay
