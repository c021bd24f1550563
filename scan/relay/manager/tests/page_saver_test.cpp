// A page as the job reads it from the library, saved through the image codecs and read back with
// ImageMagick; the types not written leave no file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "fs/files.h"
#include "fs/folders.h"
#include "fs/test_root.h"
#include "gdiplus/gdiplus.h"
#include "lldsim_support.h"
#include "page_saver.h"
#include "scanner.h"

namespace scanrelay {
namespace {

using namespace scanrelay::test;

class PageSaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        stageSim();
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        CreateDirectoryW(u"C:\\Scans", nullptr);
    }
    void TearDown() override
    {
        if (stream_) stream_->Release();
        GdiplusShutdown(token_);
    }

    // A colour page of 7 x 5 pixels at 75 dpi, as the job stores it: header, then bands of two rows.
    IStream* colourPage()
    {
        CScanner scanner({});
        EXPECT_EQ(scanner.InitDevmonInterfaces(kSimLibrary), 0);
        EXPECT_EQ(scanner.DevMon_Open("d", 1, 1), 0);
        simPage(7, 5);
        ScanParameters scan{.colourMode = 2, .resolutionX = 75, .resolutionY = 75, .width = 112, .height = 80};
        EXPECT_EQ(scanner.SetScanParameterEx(scan), 0);
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream_), S_OK);
        std::vector<BYTE> bytes;
        scanner.BmpHeader(bytes);
        stream_->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
        std::vector<BYTE> band(2 * 24);
        DWORD n = 0;
        int percent = 0;
        while (scanner.ReadBand(band.data(), band.size(), n, percent) == 0) stream_->Write(band.data(), n, nullptr);
        return stream_;
    }

    static std::string readBack(const char16_t* windowsPath)
    {
        auto host = ps::fs::toHostPath(windowsPath);
        std::string out;
        FILE* in = popen(("convert " + host->string() + " -depth 8 rgb:- 2>/dev/null").c_str(), "r");
        char chunk[256];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) out.append(chunk, n);
        pclose(in);
        return out;
    }

    ps::fs::ScopedTestRoot root_;
    ULONG_PTR token_ = 0;
    IStream* stream_ = nullptr;
};

TEST_F(PageSaver, ColourPngReadsBackTopRowFirstInLibraryOrder)
{
    IStream* page = colourPage();
    const char16_t* name = u"C:\\Scans\\img-000.png";
    ASSERT_EQ(SaveScanPage(page, name, PageFileType::Png, 2, PageFileType::Png), 0);
    std::string rgb = readBack(name);
    ASSERT_EQ(rgb.size(), 7u * 5 * 3);
    for (int y = 0; y < 5; ++y)
        for (int i = 0; i < 21; ++i) EXPECT_EQ(BYTE(rgb[y * 21 + i]), BYTE(i + 3 * y)) << i << "," << y;
}

TEST_F(PageSaver, CodecLookupIsByExactMimeType)
{
    CLSID clsid{};
    EXPECT_TRUE(FindEncoder(u"image/png", clsid));
    EXPECT_FALSE(FindEncoder(u"image/PNG", clsid));
    EXPECT_FALSE(FindEncoder(u"image/wmf", clsid));
    EXPECT_FALSE(FindEncoder(u"", clsid));
    EXPECT_EQ(CodecMimeType(PageFileType::Tiff), u"image/tiff");
    EXPECT_EQ(CodecMimeType(PageFileType::Pdf), u"");
}

TEST_F(PageSaver, UnwrittenPagesLeaveNoFile)
{
    IStream* page = colourPage();
    struct Case {
        PageFileType type;
        int colour;
        PageFileType job;
    } cases[] = {
        {PageFileType::Doc, 2, PageFileType::Pdf}, {PageFileType::Txt, 2, PageFileType::Pdf},
        {PageFileType::Ofd, 2, PageFileType::Ofd}, {PageFileType::Wmf, 2, PageFileType::Pdf},
    };
    for (const auto& c : cases) {
        const char16_t* name = u"C:\\Scans\\claimed.out";
        HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        EXPECT_EQ(SaveScanPage(page, name, c.type, c.colour, c.job), -1) << static_cast<int>(c.type);
        EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES) << static_cast<int>(c.type);
    }
    EXPECT_EQ(SaveScanPage(nullptr, u"C:\\Scans\\x.png", PageFileType::Png, 2, PageFileType::Png), -1);
}

}  // namespace
}  // namespace scanrelay
