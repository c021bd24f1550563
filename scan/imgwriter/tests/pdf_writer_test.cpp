// The whole-page PDF writer: a golden file, the ScanRelay page-box option, capacities and failures.
#include "imgwriter/pdf_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "fs/folders.h"
#include "fs/test_root.h"
#include "pdf_body.h"
#include "support/test_pages.h"

using namespace imgwriter;
using namespace imgwriter::test;

namespace {

// Builds PDF files from JPEG files through the writer's own functions and checks the bytes. The
// calls go in a fixed order: PDF_NewDocument, PDF_AddJpeg per page, PDF_EndDocument, which settles
// the layout and reports the total size, and PDF_ToFile, which takes the document over and writes
// it. The fixture copies its JPEG files into the test root, so a test may change them without
// touching the originals.
const std::filesystem::path kData = IMGWRITER_TEST_DATA;

class PdfWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryW(u"C:\\in", nullptr));
        ASSERT_TRUE(CreateDirectoryW(u"C:\\out", nullptr));
        std::filesystem::copy_file(kData / "colour_a4.jpg", host(u"C:\\in\\colour.jpg"));
        std::filesystem::copy_file(kData / "gray.jpg", host(u"C:\\in\\gray.jpg"));
    }

    // Writes the two fixtures as a document; true when the file was written.
    static std::string writeTwoPages(PdfWriterOptions options, const char16_t* out)
    {
        PdfDocumentPtr doc = PDF_NewDocument(2480, 3508, options);
        EXPECT_EQ(PDF_AddJpeg(u"C:\\in\\colour.jpg", doc.get(), 2480, 3508, 300), kPdfOk);
        EXPECT_EQ(PDF_AddJpeg(u"C:\\in\\gray.jpg", doc.get(), 1240, 1754, 300), kPdfOk);
        uint64_t total = 0;
        EXPECT_EQ(PDF_EndDocument(doc.get(), &total), kPdfOk);
        EXPECT_EQ(PDF_ToFile(out, std::move(doc)), kPdfOk);
        const std::vector<uint8_t> bytes = readHostFile(host(out));
        // PDF_EndDocument announces the size before PDF_ToFile runs, so a mismatch means that the
        // layout it settled does not fit the file.
        EXPECT_EQ(bytes.size(), total);
        return {bytes.begin(), bytes.end()};
    }

    ps::fs::ScopedTestRoot root;
};

}  // namespace

TEST_F(PdfWriter, TwoPagesMatchTheGoldenFile)
{
    const std::string pdf = writeTwoPages({}, u"C:\\out\\two.pdf");
    // With the variable set, the golden file is replaced and then read straight back, so the
    // comparison holds by itself; the fragments and qpdf below still judge the new output.
    if (std::getenv("IMGWRITER_UPDATE_GOLDEN")) std::ofstream(kData / "two_pages.pdf", std::ios::binary) << pdf;
    const std::vector<uint8_t> golden = readHostFile(kData / "two_pages.pdf");
    EXPECT_TRUE(pdf == std::string(golden.begin(), golden.end()));

    // Object 1 is the page tree, then come five numbers a page, 2 to 6 and 7 to 11, and the
    // catalog is 12; Size is 13 because object 0 counts. The box drops the fraction, 595 x 841,
    // while the image is scaled to the full 2480 x 72 / 300 = 595.20 and 841.92.
    for (const char* text : {"\r\n2 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode/BitsPerComponent 8"
                             "/ColorSpace/DeviceRGB/Width 2480/Height 3508/Length 52944>>",
                             "3 0 obj\r\n<</Type/Page/Parent 1 0 R/MediaBox[0 0 595 841]/Contents 4 0 R/Resources 6 0 R>>",
                             "q\r\n 595.20 0 0 841.92 0 0 cm \r\n/I0 Do\r\nQ\r\n",
                             "6 0 obj\r\n<</ProcSet[/PDF/ImageC]/XObject<</I0 2 0 R>>>>",
                             "/ColorSpace/DeviceGray/Width 1240/Height 1754",
                             "11 0 obj\r\n<</ProcSet[/PDF/ImageB]/XObject<</I1 7 0 R>>>>",
                             "12 0 obj\r\n<</Type/Catalog/Pages 1 0 R>>",
                             "1 0 obj\r\n<</Type /Pages /Kids [3 0 R 8 0 R] /Count 2>>", "xref\r\n0 13\r\n",
                             "trailer\r\n<</Root 12 0 R /Size 13>>\r\n"})
        EXPECT_NE(pdf.find(text), std::string::npos) << text;
    EXPECT_EQ(pdf.compare(0, 18, "%PDF-1.3\r\n%\xFF---\xFF\r\n"), 0);
    int status = -1;
    run("qpdf --check " + host(u"C:\\out\\two.pdf").string(), &status);
    EXPECT_EQ(status, 0);
}

TEST_F(PdfWriter, ScanRelaysBuildTakesEveryPageBoxFromTheDocument)
{
    const std::string pdf = writeTwoPages({.pageBoxFromDocument = true}, u"C:\\out\\relay.pdf");
    // The gray page keeps its own image size but gets the document's box and scale.
    EXPECT_NE(pdf.find("/ColorSpace/DeviceGray/Width 1240/Height 1754"), std::string::npos);
    // Object 8 is the second page. On its own, 1240 x 1754 pixels at 300 dpi would be 297.60 x
    // 420.96 points, half the width and height expected here.
    EXPECT_NE(pdf.find("8 0 obj\r\n<</Type/Page/Parent 1 0 R/MediaBox[0 0 595 841]"), std::string::npos);
    EXPECT_NE(pdf.find("595.20 0 0 841.92 0 0 cm \r\n/I1 Do"), std::string::npos);
}

TEST_F(PdfWriter, TheThousandAndFirstPageIsRefused)
{
    PdfDocumentPtr doc = PDF_NewDocument(1240, 1754);
    for (int i = 0; i < PdfBody::kMaxPages; ++i)
        ASSERT_EQ(PDF_AddJpeg(u"C:\\in\\gray.jpg", doc.get(), 1240, 1754, 300), kPdfOk) << i;
    // The refusal leaves the document usable: PDF_EndDocument still succeeds with the pages
    // accepted before.
    EXPECT_EQ(PDF_AddJpeg(u"C:\\in\\gray.jpg", doc.get(), 1240, 1754, 300), kPdfFailed);
    uint64_t total = 0;
    EXPECT_EQ(PDF_EndDocument(doc.get(), &total), kPdfOk);
    EXPECT_NE(doc.get(), nullptr);
}

TEST_F(PdfWriter, RefusesWhatWouldMakeABrokenFile)
{
    // No page.
    PdfDocumentPtr empty = PDF_NewDocument(10, 10);
    uint64_t total = 0;
    EXPECT_EQ(PDF_EndDocument(empty.get(), &total), kPdfFailed);
    // Not a JPEG, or a missing one.
    std::ofstream(host(u"C:\\in\\fake.jpg")) << "not a jpeg";
    EXPECT_EQ(PDF_AddJpeg(u"C:\\in\\fake.jpg", empty.get(), 10, 10, 300), kPdfFailed);
    EXPECT_EQ(PDF_AddJpeg(u"C:\\in\\missing.jpg", empty.get(), 10, 10, 300), kPdfFailed);
    EXPECT_EQ(PDF_AddJpeg(u"C:\\in\\gray.jpg", nullptr, 10, 10, 300), kPdfFailed);

    // A JPEG that changed after it was placed would shift every offset behind it: no file results.
    PdfDocumentPtr doc = PDF_NewDocument(1240, 1754);
    ASSERT_EQ(PDF_AddJpeg(u"C:\\in\\gray.jpg", doc.get(), 1240, 1754, 300), kPdfOk);
    ASSERT_EQ(PDF_EndDocument(doc.get(), &total), kPdfOk);
    // Four bytes are added after PDF_EndDocument has fixed the offsets, so PDF_ToFile must notice
    // the change and leave no file behind.
    std::ofstream(host(u"C:\\in\\gray.jpg"), std::ios::app) << "more";
    EXPECT_EQ(PDF_ToFile(u"C:\\out\\changed.pdf", std::move(doc)), kPdfFailed);
    EXPECT_FALSE(std::filesystem::exists(host(u"C:\\out\\changed.pdf")));
}
