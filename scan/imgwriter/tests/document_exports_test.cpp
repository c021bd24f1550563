// The document exports as ScanBench calls them: PDF_AddPage per page, then PDF_Finish or PDF_DOC_Finish,
// checked with qpdf and poppler; and what they leave in the temporary folder.
#include <gtest/gtest.h>

#include <regex>

#include "doc_pages.h"
#include "fs/folders.h"
#include "fs/test_root.h"
#include "imgwriter/imgwriter.h"
#include "support/test_pages.h"

using namespace imgwriter::test;

namespace {

// Builds pattern pages, exports them as PDF files and has outside tools read the results back, so
// that sizes, colours, JPEG quality and rendering are judged independently of the writer. addPages
// collects the paths that PDF_AddPage hands out, and the finish call under test takes that list
// with a size, resolution and bit depth for the document. Pages are added afresh before another
// finish call, since a finish call is expected to leave the temporary folder empty even when it
// fails.
class DocumentExports : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryW(u"C:\\out", nullptr)); }

    // PDF_AddPage for each page, numbered from 1, as ScanBench does.
    ImgWriterPathList addPages(const std::vector<std::pair<PagePixels, int>>& pages)
    {
        ImgWriterPathList paths;
        int number = 1;
        for (const auto& [pixels, dpi] : pages) {
            // The mapping lasts for one turn of the loop, so PDF_AddPage must have taken what it
            // needs from the pixels before it returns; the finish calls work from the paths alone.
            MappedPage mapped(pixels, dpi);
            std::u16string path;
            EXPECT_EQ(PDF_AddPage(mapped.image(), path, number++), 1);
            paths.push_back(path);
        }
        return paths;
    }

    static std::string hostOut(const char16_t* name) { return host(std::u16string(u"C:\\out\\") + name).string(); }

    // Lines of `pdfimages -list` as "page width height color".
    static std::vector<std::string> images(const std::string& pdf)
    {
        std::vector<std::string> out;
        const std::string list = run("pdfimages -list " + pdf);
        std::istringstream lines(list);
        std::string line;
        // Only rows of type image match, which drops the heading lines and any soft masks. The
        // image number in the second column is skipped.
        std::regex row(R"(^\s*(\d+)\s+\d+\s+image\s+(\d+)\s+(\d+)\s+(\w+).*)");
        std::smatch m;
        while (std::getline(lines, line))
            if (std::regex_match(line, m, row)) out.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str());
        return out;
    }

    static bool tempFolderIsClean()
    {
        for (const std::string& name : tempFolderEntries()) {
            ADD_FAILURE() << "left behind: " << name;
            return false;
        }
        return true;
    }

    ps::fs::ScopedTestRoot root;
};

}  // namespace

TEST_F(DocumentExports, PdfOfGrayColourAndBilevelPagesPassesQpdfWithEachPagesOwnSize)
{
    ImgWriterPathList paths = addPages({{patternPage(401, 533, 8), 150},
                                        {patternPage(613, 301, 24), 150},
                                        {patternPage(207, 299, 1), 150}});
    ASSERT_EQ(PDF_Finish(paths, 401, 533, 150, 8, u"C:\\out\\doc.pdf"), 1);
    const std::string pdf = hostOut(u"doc.pdf");
    int status = -1;
    run("qpdf --check " + pdf, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(images(pdf), (std::vector<std::string>{"1 401 533 gray", "2 613 301 rgb", "3 207 299 gray"}));
    const std::string info = run("pdfinfo -f 1 -l 3 " + pdf);
    // Points are pixels x 72 / 150 with the fraction dropped: 401 gives 192.48 and so 192, 533
    // gives 255.84 and so 255. Rounding to nearest would fail here.
    EXPECT_NE(info.find("Page    1 size:  192 x 255 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  294 x 144 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    3 size:  99 x 143 pts"), std::string::npos) << info;

    // Upright: the colour page's top-left quadrant renders red, its bottom-right white.
    const std::string ppm = run("pdftoppm -f 2 -l 2 -r 15 " + pdf);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(ppm, m, std::regex(R"(^P6\s+(\d+)\s+(\d+)\s+255\s)")));
    const int w = std::stoi(m[1]), h = std::stoi(m[2]);
    const size_t header = m[0].length();
    // The samples follow the header row by row, three bytes a pixel. The cast to an unsigned byte
    // matters because char may be signed, and a bright 200 would then read as -56.
    auto at = [&](int x, int y, int c) { return static_cast<uint8_t>(ppm[header + (static_cast<size_t>(y) * w + x) * 3 + c]); };
    // Quarter points lie in the middle of a quadrant, away from its edges, and the wide limits
    // leave room for JPEG loss and scaling.
    EXPECT_GT(at(w / 4, h / 4, 0), 170);
    EXPECT_LT(at(w / 4, h / 4, 2), 90);
    EXPECT_GT(at(3 * w / 4, 3 * h / 4, 2), 200);
    EXPECT_GT(at(3 * w / 4, 3 * h / 4, 0), 200);

    EXPECT_TRUE(tempFolderIsClean());
}

TEST_F(DocumentExports, PdfFinishAnswersZeroWhenNoFileIsWrittenAndStillCleansUp)
{
    ImgWriterPathList paths = addPages({{patternPage(64, 64, 8), 300}});
    EXPECT_EQ(PDF_Finish(paths, 64, 64, 300, 8, u"C:\\missing\\doc.pdf"), 0);
    EXPECT_TRUE(tempFolderIsClean());

    // A list longer than the page sizes known: no box for the extra page.
    paths = addPages({{patternPage(64, 64, 8), 300}});
    // The same path twice makes two entries for one PDF_AddPage call, so the list outgrows the
    // sizes recorded.
    paths.push_back(paths.front());
    EXPECT_EQ(PDF_Finish(paths, 64, 64, 300, 8, u"C:\\out\\short.pdf"), 0);
    EXPECT_FALSE(std::filesystem::exists(hostOut(u"short.pdf")));
    EXPECT_TRUE(tempFolderIsClean());

    EXPECT_EQ(PDF_Finish({}, 64, 64, 300, 8, u"C:\\out\\none.pdf"), 0);
    EXPECT_EQ(PDF_DOC_Finish({}, 64, 64, 300, 8, u"C:\\out\\none.pdf"), 0);
    EXPECT_FALSE(std::filesystem::exists(hostOut(u"none.pdf")));
}

TEST_F(DocumentExports, PdfOfAThousandAndOnePagesIsNotWritten)
{
    const PagePixels tiny = patternPage(8, 8, 8);
    std::vector<std::pair<PagePixels, int>> pages(1001, {tiny, 300});
    // addPages expects 1 for all 1001 pages, so the limit shows only in PDF_Finish, which refuses
    // the whole document and does not cut it to the first thousand.
    ImgWriterPathList paths = addPages(pages);
    EXPECT_EQ(PDF_Finish(paths, 8, 8, 300, 8, u"C:\\out\\big.pdf"), 0);
    EXPECT_FALSE(std::filesystem::exists(hostOut(u"big.pdf")));
    EXPECT_TRUE(tempFolderIsClean());
}

TEST_F(DocumentExports, SaveAsPdfWritesOnePageAndNoTemporaryFile)
{
    MappedPage mapped(patternPage(300, 200, 24), 200);
    ASSERT_EQ(SaveAsPDF(mapped.image(), u"C:\\out\\one.pdf"), 1);
    int status = -1;
    run("qpdf --check " + hostOut(u"one.pdf"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(images(hostOut(u"one.pdf")), (std::vector<std::string>{"1 300 200 rgb"}));
    EXPECT_TRUE(tempFolderIsClean());
}

TEST_F(DocumentExports, StripPdfOfThreeA4PagesHasTheLetterheadTheBodyAndTheSeal)
{
    const PagePixels a4 = patternPage(2480, 3508, 24);
    ImgWriterPathList paths = addPages({{a4, 300}, {a4, 300}, {a4, 300}});
    ASSERT_EQ(PDF_DOC_Finish(paths, 2480, 3508, 300, 24, u"C:\\out\\official.pdf"), 1);
    const std::string pdf = hostOut(u"official.pdf");
    int status = -1;
    run("qpdf --check " + pdf, &status);
    EXPECT_EQ(status, 0);
    const std::vector<std::string> list = images(pdf);
    ASSERT_EQ(list.size(), 4u);
    // The 300 dpi pages are worked at 200: 2480 x 200 / 300 = 1653 and 3508 x 200 / 300 = 2338,
    // fractions dropped. Page 1 is cut after 921 rows, which leaves 2338 - 921 = 1417 for its
    // body.
    EXPECT_EQ(list[0], "1 1653 921 rgb");
    // Twelve characters take in page, width and height but stop before the colour, which is left
    // open for this strip and the next.
    EXPECT_EQ(list[1].substr(0, 12), "1 1653 1417 ");
    EXPECT_EQ(list[2].substr(0, 12), "2 1653 2338 ");
    EXPECT_EQ(list[3], "3 1653 2338 rgb");
    // Letterhead and seal at quality 50, the page between at 45, the first page's body at 40.
    const std::string strips = host(u"C:\\out").string() + "/strip";
    // With -j the JPEG streams are copied out as they are stored, so identify estimates the
    // quality they were coded with inside the PDF.
    run("pdfimages -j " + pdf + " " + strips);
    EXPECT_EQ(run("identify -format '%Q ' " + strips + "-000.jpg " + strips + "-001.jpg " + strips + "-002.jpg " +
                  strips + "-003.jpg"),
              "50 40 45 50 ");
    const std::string info = run("pdfinfo -f 1 -l 3 " + pdf);
    for (int p = 1; p <= 3; ++p)
        EXPECT_NE(info.find("Page    " + std::to_string(p) + " size:  595 x 841 pts"), std::string::npos) << info;

    // The letterhead sits at the top of page 1, in colour: red at the top left.
    const std::string ppm = run("pdftoppm -f 1 -l 1 -r 10 " + pdf);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(ppm, m, std::regex(R"(^P6\s+(\d+)\s+(\d+)\s+255\s)")));
    const int w = std::stoi(m[1]);
    const size_t header = m[0].length();
    // At 10 dpi row 5 is half an inch down, well inside a letterhead of 921 rows at 200 dpi, about
    // 4.6 inches.
    const size_t topLeft = header + (static_cast<size_t>(5) * w + w / 4) * 3;
    EXPECT_GT(static_cast<uint8_t>(ppm[topLeft]), 170);
    EXPECT_LT(static_cast<uint8_t>(ppm[topLeft + 1]), 90);
    EXPECT_TRUE(tempFolderIsClean());
}

TEST_F(DocumentExports, StripPdfWorksFinePagesAtLowerResolution)
{
    // 600 dpi is worked at 300, 150 dpi as it is; a page shorter than the letterhead is one strip.
    struct Case {
        int width, height, dpi;
        // Worked rows: 3000 at 600 dpi become 1500 at 300, cut at 1381 with 119 left; 1200 at 150
        // dpi are cut at 690 with 510 left; 400 rows do not reach 690. An entry without a colour
        // leaves it open.
        std::vector<std::string> expected;
    } cases[] = {
        {1200, 3000, 600, {"1 600 1381 rgb", "1 600 119 "}},
        {300, 1200, 150, {"1 300 690 rgb", "1 300 510 "}},
        {300, 400, 150, {"1 300 400 rgb"}},
    };
    for (const Case& c : cases) {
        ImgWriterPathList paths = addPages({{patternPage(c.width, c.height, 24), c.dpi}});
        ASSERT_EQ(PDF_DOC_Finish(paths, c.width, c.height, c.dpi, 24, u"C:\\out\\fine.pdf"), 1);
        const std::vector<std::string> list = images(hostOut(u"fine.pdf"));
        ASSERT_EQ(list.size(), c.expected.size()) << c.dpi;
        for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].substr(0, c.expected[i].size()), c.expected[i]);
    }
    EXPECT_EQ(imgwriter::workingResolution(200), 200);
    EXPECT_EQ(imgwriter::workingResolution(400), 200);
    EXPECT_EQ(imgwriter::workingResolution(1200), 300);
    EXPECT_EQ(imgwriter::letterheadRows(200), 921);
    EXPECT_TRUE(tempFolderIsClean());
}

TEST_F(DocumentExports, StripPdfOfAGrayDocumentIsGrayAndAFailureLeavesNothing)
{
    ImgWriterPathList paths = addPages({{patternPage(400, 1000, 8), 100}, {patternPage(400, 1000, 8), 100}});
    ASSERT_EQ(PDF_DOC_Finish(paths, 400, 1000, 100, 8, u"C:\\out\\gray.pdf"), 1);
    for (const std::string& image : images(hostOut(u"gray.pdf"))) EXPECT_NE(image.find("gray"), std::string::npos);

    paths = addPages({{patternPage(400, 1000, 24), 100}, {patternPage(400, 1000, 24), 100}});
    EXPECT_EQ(PDF_DOC_Finish(paths, 400, 1000, 100, 24, u"C:\\missing\\x.pdf"), 0);
    // One check covers both exports, the one that succeeded and the one that failed.
    EXPECT_TRUE(tempFolderIsClean());
}
