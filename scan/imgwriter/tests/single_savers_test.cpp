// The single-image savers and SaveFile's dispatch, checked with netpbm, libjpeg's and libtiff's tools.
#include <gtest/gtest.h>

#include <fstream>

#include "base/endian.h"
#include "base/text.h"
#include "fs/folders.h"
#include "fs/mapping.h"
#include "fs/test_root.h"
#include "imgwriter/imgwriter.h"
#include "row_views.h"
#include "support/test_pages.h"

using namespace imgwriter::test;

namespace {

// Saves patterned pages through the savers and SaveFile, then has outside readers judge the files,
// so a saver is not checked against its own reading code. A test builds a page with patternPage,
// puts it in a file mapping with MappedPage, saves it under C:\out of a test root and reads the
// result back through its host path. BMP and TIFF must reproduce the page's PNM byte for byte,
// while JPEG, being lossy, is compared within tolerances at chosen pixels. The last two tests
// leave the savers aside and check how GetDataHandle maps parts of a page.
class SingleSavers : public ::testing::Test {
protected:
    // CreateDirectoryW fails when the folder already exists, so the root has to start without
    // C:\out. A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(CreateDirectoryW(u"C:\\out", nullptr)); }
    static std::u16string out(const char16_t* name) { return std::u16string(u"C:\\out\\") + name; }
    static std::string hostOut(const char16_t* name) { return host(out(name)).string(); }

    // The file converted to PNM by a netpbm reader, compared with the page's own PNM.
    static void expectPixelsEqual(const std::string& command, const PagePixels& page)
    {
        // Starts at a failing value because run leaves the status untouched when the pipe can't be
        // opened.
        int status = -1;
        const std::string pnm = run(command, &status);
        // An ASSERT leaves this helper only, not the calling test, so a caller's loop goes on to
        // its next depth.
        ASSERT_EQ(status, 0) << command;
        const std::vector<uint8_t> expected = toPnm(page);
        // Equal sizes are needed before the loop below may index both buffers with one counter.
        // The first 20 characters printed on failure show the PNM header, where a wrong width or
        // height can be read.
        ASSERT_EQ(pnm.size(), expected.size()) << command << "\n" << pnm.substr(0, 20);
        // Looks for the first differing byte instead of comparing whole buffers, so that a failure
        // names a position rather than printing the page.
        size_t differ = 0;
        while (differ < pnm.size() && static_cast<uint8_t>(pnm[differ]) == expected[differ]) ++differ;
        EXPECT_EQ(differ, pnm.size()) << command << " differs at byte " << differ;
    }

    // As a member it is built before SetUp creates the folder and lives until the test object is
    // destroyed.
    ps::fs::ScopedTestRoot root;
};

// Odd widths, so that row padding shows.
constexpr int kWidth = 203;
constexpr int kHeight = 157;

}  // namespace

TEST_F(SingleSavers, BmpHeadersAreExactAndPixelsEqualTheInput)
{
    for (int bits : {1, 8, 24}) {
        // The width leaves padding at each depth: 203 pixels fill 26 of 28 row bytes at 1 bit, 203
        // of 204 at 8 bits and 609 of 612 at 24 bits.
        const PagePixels page = patternPage(kWidth, kHeight, bits);
        MappedPage mapped(page);
        // The last digit of the depth names the file, giving page1.bmp, page8.bmp and page4.bmp
        // for 24 bits.
        const std::u16string name = u"page" + std::u16string(1, u'0' + bits % 10) + u".bmp";
        ASSERT_EQ(SaveAsBMP(mapped.image(), out(name.c_str()).c_str()), 1) << bits;
        const std::vector<uint8_t> file = readHostFile(host(out(name.c_str())));
        ASSERT_GE(file.size(), 54u);
        // Palette entries take 4 bytes and there are 2^bits of them: 8 bytes at 1 bit, 1024 at 8
        // bits, none at 24. The pixels therefore start at 62, 1078 and 54.
        const uint32_t palette = bits == 24 ? 0 : 4u << bits;
        // BMP rows are padded to 4 bytes just as the page's are, so the stride carries over. At 8
        // bits that is 204 * 157 = 32028 bytes, and the whole file has 54 + 1024 + 32028 = 33106.
        const uint32_t image = page.lineBytes() * kHeight;
        EXPECT_EQ(file.size(), 54u + palette + image);
        EXPECT_EQ(ps::le32(&file[2]), file.size());
        EXPECT_EQ(ps::le32(&file[10]), 54u + palette);
        EXPECT_EQ(static_cast<int32_t>(ps::le32(&file[22])), kHeight);  // positive: bottom-up
        EXPECT_EQ(ps::le16(&file[28]), bits);
        EXPECT_EQ(ps::le32(&file[34]), image);
        // BMP gives resolution in pixels per metre: MappedPage's default of 300 dpi is 300 /
        // 0.0254 = 11811.02, cut to 11811.
        EXPECT_EQ(ps::le32(&file[38]), 11811u);
        EXPECT_EQ(ps::le32(&file[42]), 11811u);
        if (bits == 1) {
            EXPECT_EQ(ps::le32(&file[54]), 0x00000000u);  // black
            EXPECT_EQ(ps::le32(&file[58]), 0x00FFFFFFu);  // white
        }
        if (bits == 8) {
            // The palette has to be a plain gray ramp, or the pixel bytes would no longer stand
            // for their own gray: entry 100 is 0x64 in blue, green and red.
            EXPECT_EQ(ps::le32(&file[54 + 4 * 100]), 0x00646464u);
            EXPECT_EQ(ps::le32(&file[54 + 4 * 255]), 0x00FFFFFFu);
        }
        expectPixelsEqual("bmptopnm -quiet " + host(out(name.c_str())).string(), page);
    }
}

TEST_F(SingleSavers, JpegCarriesDensityAndComponentsAndStaysCloseToThePage)
{
    for (int bits : {1, 8, 24}) {
        const PagePixels page = patternPage(kWidth, kHeight, bits);
        MappedPage mapped(page);
        ASSERT_EQ(SaveAsJPG(mapped.image(), out(u"p.jpg").c_str(), 90), 1);
        const std::string path = hostOut(u"p.jpg");
        // djpeg writes its trace to standard error and the image to standard output. The
        // redirections keep the trace and drop the image, and their order matters.
        const std::string verbose = run("djpeg -verbose " + path + " 2>&1 >/dev/null");
        // The trailing 1 is JFIF's unit code for dots per inch.
        EXPECT_NE(verbose.find("density 300x300  1"), std::string::npos) << verbose;
        const std::string components = bits == 24 ? "components=3" : "components=1";
        EXPECT_NE(verbose.find(components), std::string::npos) << verbose;
        const std::string exif = run("exiftool -s -JFIF:all " + path);
        EXPECT_NE(exif.find("XResolution                     : 300"), std::string::npos) << exif;
        EXPECT_NE(exif.find("ResolutionUnit                  : inches"), std::string::npos) << exif;

        // Decoded, each quadrant's centre keeps its value (bilevel pages become 0 and 255 gray).
        const std::string pnm = run("djpeg -pnm " + path);
        // The raster is the last part of a PNM file, so its start is found by taking the known
        // raster size off the end, without parsing the header. djpeg packs rows without padding,
        // with 3 bytes a pixel for colour and 1 for gray.
        const size_t header = pnm.size() - static_cast<size_t>(kWidth) * kHeight * (bits == 24 ? 3 : 1);
        auto decoded = [&](int x, int y, int c) {
            return static_cast<uint8_t>(pnm[header + (static_cast<size_t>(y) * kWidth + x) * (bits == 24 ? 3 : 1) + c]);
        };
        // The points are (50, 39) and (152, 117), well inside the upper left and lower right
        // quadrants, away from edges that JPEG blurs. At 8 bits the first is 50 * 255 / 202 = 63
        // on the ramp and the second is 128.
        for (auto [x, y] : {std::pair{kWidth / 4, kHeight / 4}, {3 * kWidth / 4, 3 * kHeight / 4}}) {
            if (bits == 24) {
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(decoded(x, y, c), page.row(y)[3 * x + c], 12);
            } else if (bits == 8) {
                EXPECT_NEAR(decoded(x, y, 0), page.row(y)[x], 12);
            }
        }
        if (bits == 1) {
            // Stripes are 8 pixels wide and start white, so x = 2 lies in the first and x = 10 in
            // the second. The wide limits leave room for JPEG's rounding.
            EXPECT_GT(decoded(2, 2, 0), 200);   // first stripe white
            EXPECT_LT(decoded(10, 2, 0), 50);   // second stripe black
        }
    }
}

// BMP stores blue first while the page is RGB, so a saver that swapped the bytes inside the shared
// mapping would hand the next saver a page with red and blue exchanged.
TEST_F(SingleSavers, JpegAfterBmpFromOneMappingKeepsRedAndBlue)
{
    const PagePixels page = patternPage(kWidth, kHeight, 24);
    MappedPage mapped(page);
    ASSERT_EQ(SaveAsBMP(mapped.image(), out(u"first.bmp").c_str()), 1);
    EXPECT_EQ(mapped.bytes(), page.rows);  // the caller's page is only read
    ASSERT_EQ(SaveFile(mapped.image(), out(u"then.JPEG").c_str()), 1);
    const std::string pnm = run("djpeg -pnm " + hostOut(u"then.JPEG"));
    const size_t header = pnm.size() - static_cast<size_t>(kWidth) * kHeight * 3;
    // Pixel (50, 39) lies in the red quadrant, whose colour is 220, 30, 30. Its offset in the
    // raster is (39 * 203 + 50) * 3 = 23901. With red and blue exchanged both checks below would
    // fail.
    const size_t at = header + (static_cast<size_t>(kHeight / 4) * kWidth + kWidth / 4) * 3;
    EXPECT_GT(static_cast<uint8_t>(pnm[at]), 180);      // the red quadrant is still red
    EXPECT_LT(static_cast<uint8_t>(pnm[at + 2]), 80);
}

TEST_F(SingleSavers, TiffIsLzwWithTheRightPhotometricAndPixelsEqualTheInput)
{
    for (int bits : {1, 8, 24}) {
        const PagePixels page = patternPage(kWidth, kHeight, bits);
        MappedPage mapped(page);
        // Page number 0 asks for a single image, which must carry no page number tag. The three
        // depths share one name, so each save also has to replace the file before it.
        ASSERT_EQ(SaveAsTIFF(mapped.image(), out(u"p.tif").c_str(), 0), 1);
        const std::string info = run("tiffinfo " + hostOut(u"p.tif") + " 2>&1");
        EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
        // Both gray and bilevel pages must be min-is-black, since a set bit or a high value means
        // white in the page.
        EXPECT_NE(info.find(bits == 24 ? "Photometric Interpretation: RGB color" : "min-is-black"), std::string::npos)
            << info;
        EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << info;
        EXPECT_EQ(info.find("Page Number"), std::string::npos);
        expectPixelsEqual("tifftopnm -quiet " + hostOut(u"p.tif"), page);
    }
}

TEST_F(SingleSavers, TiffPagesAboveOneJoinTheDocumentOthersStartANewFile)
{
    const PagePixels page = patternPage(kWidth, kHeight, 8);
    MappedPage mapped(page);
    // Page 1 starts the file and pages 2 and 3 are appended to it, so the calls must come in this
    // order.
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(SaveAsTIFF(mapped.image(), out(u"doc.tif").c_str(), n), 1);
    std::string info = run("tiffinfo " + hostOut(u"doc.tif") + " 2>&1");
    for (int n = 1; n <= 3; ++n) {
        const std::string k = std::to_string(n);
        // The page's own number is also written as the total, so page 2 reads "2-2" even after
        // page 3 has joined. Earlier pages are not rewritten.
        EXPECT_NE(info.find("Page Number: " + k + "-" + k), std::string::npos) << info;
        EXPECT_NE(info.find("PageName: Page " + k), std::string::npos) << info;
    }
    size_t directories = 0;
    // Counts the matches by searching again from one character past the last hit.
    for (size_t at = info.find("Subfile Type: multi-page document"); at != std::string::npos;
         at = info.find("Subfile Type: multi-page document", at + 1))
        ++directories;
    EXPECT_EQ(directories, 3u);

    // A new page 1, or a single save, replaces the document.
    ASSERT_EQ(SaveAsTIFF(mapped.image(), out(u"doc.tif").c_str(), 1), 1);
    // grep -c prints the number of matching lines and a newline, and tiffinfo heads each page with
    // one such line.
    EXPECT_EQ(run("tiffinfo " + hostOut(u"doc.tif") + " 2>&1 | grep -c 'TIFF Directory'"), "1\n");
    // Page 2 is added first so that SaveFile has more than a single page to replace.
    ASSERT_EQ(SaveAsTIFF(mapped.image(), out(u"doc.tif").c_str(), 2), 1);
    ASSERT_EQ(SaveFile(mapped.image(), out(u"doc.tif").c_str()), 1);
    EXPECT_EQ(run("tiffinfo " + hostOut(u"doc.tif") + " 2>&1 | grep -c 'TIFF Directory'"), "1\n");
}

TEST_F(SingleSavers, SaveFileDispatchesOnTheExtensionWithoutRegardToCase)
{
    // A 24-bit page is used for the whole table, so the extension alone decides the outcome.
    const PagePixels page = patternPage(kWidth, kHeight, 24);
    MappedPage mapped(page);
    struct Case {
        const char16_t* name;
        int result;
        const char* magic;  // first bytes of the file, or null when no file may appear
    } cases[] = {
        {u"a.bmp", 1, "BM"},       {u"b.JPG", 1, "\xFF\xD8"}, {u"c.jpeg", 1, "\xFF\xD8"}, {u"d.Tif", 1, "II"},
        {u"e.TIFF", 1, "II"},      {u"f.pdf", 1, "%PDF-1.3"}, {u"g.png", 0, nullptr},     {u"nodot", 0, nullptr},
        {u"h.", 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveFile(mapped.image(), out(c.name).c_str()), c.result);
        const auto path = host(out(c.name));
        // A refused name must leave nothing behind, not even an empty file. This covers an unknown
        // extension, no dot at all and a dot with nothing after it.
        if (!c.magic) {
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        const std::vector<uint8_t> file = readHostFile(path);
        // The magic strings hold no zero byte, so building a string from the pointer keeps them
        // whole.
        const std::string magic = c.magic;
        ASSERT_GE(file.size(), magic.size());
        EXPECT_EQ(std::string(file.begin(), file.begin() + static_cast<long>(magic.size())), magic)
            << ps::to_utf8(c.name);
    }
    // A missing image or path gives the same 0 as an unknown extension.
    EXPECT_EQ(SaveFile(nullptr, out(u"x.bmp").c_str()), 0);
    EXPECT_EQ(SaveFile(mapped.image(), nullptr), 0);
}

TEST_F(SingleSavers, PagesNoSaverCanWriteAreRefusedBeforeAFileAppears)
{
    // The page itself is sound: 16 rows of 16 bytes, 256 in all. Each case spoils the record that
    // describes it, apart from the one that shrinks the mapping to 255 bytes, one short of the
    // last pixel.
    const PagePixels page = patternPage(16, 16, 8);
    struct Case {
        const char* what;
        int bits, width, height, lineBytes;
        DWORD totalSize;
    } cases[] = {
        {"depth 4", 4, 16, 16, 16, 0},           {"depth 32", 32, 16, 16, 64, 0},
        {"width 0", 8, 0, 16, 16, 0},            {"height -1", 8, 16, -1, 16, 0},
        {"mapping too small", 8, 16, 16, 16, 255}, {"stride below the row", 8, 16, 16, 8, 0},
    };
    for (const Case& c : cases) {
        MappedPage mapped(page, 300, c.totalSize ? c.totalSize : 0);
        // The record is copied and then altered, but the copy still uses the handle owned by
        // `mapped`, which must outlive the saves.
        ImgWriterImage image = *mapped.image();
        image.m_iBitsPerPixel = c.bits;
        image.m_iWidth = c.width;
        image.m_iHeight = c.height;
        image.m_iLineBytes = c.lineBytes;
        // The expected value hangs on the stride: in the case with 8-byte rows BMP and TIFF expect
        // 1, while JPEG expects 0 in every case.
        EXPECT_EQ(SaveAsBMP(&image, out(u"x.bmp").c_str()), c.lineBytes < 16 ? 1 : 0) << c.what;
        EXPECT_EQ(SaveAsJPG(&image, out(u"x.jpg").c_str(), 90), 0) << c.what;
        EXPECT_EQ(SaveAsTIFF(&image, out(u"x.tif").c_str(), 0), c.lineBytes < 16 ? 1 : 0) << c.what;
        // Absence of files is checked for depth 4, width 0 and height -1. Depth 32 falls outside
        // because its stride is 64.
        if (c.lineBytes == 16 && c.totalSize == 0) {
            EXPECT_FALSE(std::filesystem::exists(host(out(u"x.bmp")))) << c.what;
            EXPECT_FALSE(std::filesystem::exists(host(out(u"x.jpg")))) << c.what;
            EXPECT_FALSE(std::filesystem::exists(host(out(u"x.tif")))) << c.what;
        }
        // The folder is emptied and made again so that a file from one case can't be taken for the
        // output of the next.
        std::filesystem::remove_all(host(u"C:\\out"));
        std::filesystem::create_directory(host(u"C:\\out"));
    }
}

TEST_F(SingleSavers, GetDataHandleMapsFromTheGranuleAndRefusesRangesPastTheSize)
{
    // The rows start empty because their size depends on lineBytes, which needs the width and
    // depth first. 70000 is a multiple of 4, so rows have no padding and the page has 210000
    // bytes.
    PagePixels page{70000, 3, 8, {}};
    page.rows.resize(page.lineBytes() * 3);
    // Multiplying by 7 gives neighbouring bytes different values, so a pointer that is off by one
    // shows.
    for (size_t i = 0; i < page.rows.size(); ++i) page.rows[i] = static_cast<uint8_t>(i * 7);
    MappedPage mapped(page);
    BYTE* rows = nullptr;
    void* base = ImageWriter::GetDataHandle(&rows, 70001, mapped.image(), 100);
    ASSERT_NE(base, nullptr);
    // A view can start only at a multiple of the 65536-byte allocation granularity, so offset
    // 70001 is mapped from 65536 and the row pointer lies 4465 bytes into the view.
    EXPECT_EQ(rows, static_cast<BYTE*>(base) + (70001 - 65536));
    EXPECT_EQ(rows[0], static_cast<uint8_t>(70001 * 7));
    // UnmapViewOfFile takes the view's base, which is why the base is returned apart from the row
    // pointer.
    UnmapViewOfFile(base);
    // offset + length just past the size, and a sum that would wrap in 32 bits.
    EXPECT_EQ(ImageWriter::GetDataHandle(&rows, mapped.image()->m_dwTotalSize - 99, mapped.image(), 100), nullptr);
    // The sum is 0x100000100, which 32 bits would cut to 0x100 and so let through a size check.
    EXPECT_EQ(ImageWriter::GetDataHandle(&rows, 0xFFFFFF00u, mapped.image(), 0x200), nullptr);
}

TEST_F(SingleSavers, ViewsOfOneMappingShareTheirBytes)
{
    PagePixels page{65536, 2, 8, std::vector<uint8_t>(131072, 0)};
    MappedPage mapped(page);
    BYTE* first = nullptr;
    // The second row starts exactly on a granule, so this view covers just the bytes from 65536
    // on.
    void* a = ImageWriter::GetDataHandle(&first, 65536, mapped.image(), 16);
    ASSERT_NE(a, nullptr);
    first[5] = 0xAB;
    BYTE* second = nullptr;
    // The second view opens while the first is still mapped, so the byte must show through shared
    // memory, at 65536 + 5 from the start.
    void* b = ImageWriter::GetDataHandle(&second, 0, mapped.image(), 131072);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(second[65536 + 5], 0xAB);
    UnmapViewOfFile(a);
    UnmapViewOfFile(b);
}
