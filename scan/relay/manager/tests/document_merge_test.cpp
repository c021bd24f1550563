// The merges of temporary JPEG pages into one document: the duplex order, the PDF read back with poppler,
// and a merge that fails keeping its pages in the save folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "document_merge.h"
#include "fs/files.h"
#include "fs/find.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/test_root.h"

namespace scanrelay {
namespace {

std::vector<std::u16string> names(std::initializer_list<const char16_t*> list) { return {list.begin(), list.end()}; }

TEST(DocumentMerge, DuplexOrderTakesFrontsAndBacksInTurns)
{
    // Scanned is the order of arrival, all fronts and then the backs from the last sheet to the
    // first; read is the expected page order. With 0 fronts, or more fronts than pages, the order
    // must stay as it was.
    struct Case {
        int fronts;
        std::vector<std::u16string> scanned, read;
    } cases[] = {
        {2, names({u"F1", u"F2", u"B2", u"B1"}), names({u"F1", u"B1", u"F2", u"B2"})},
        {3, names({u"F1", u"F2", u"F3", u"B3", u"B2", u"B1"}), names({u"F1", u"B1", u"F2", u"B2", u"F3", u"B3"})},
        {3, names({u"F1", u"F2", u"F3", u"B2", u"B1"}), names({u"F1", u"B1", u"F2", u"B2", u"F3"})},  // a leftover front
        {1, names({u"F1", u"B3", u"B2", u"B1"}), names({u"F1", u"B1", u"B2", u"B3"})},                // backs left over
        {0, names({u"P1", u"P2"}), names({u"P1", u"P2"})},
        {5, names({u"F1", u"F2"}), names({u"F1", u"F2"})},
    };
    for (const auto& c : cases) EXPECT_EQ(DuplexOrder(c.scanned, c.fronts), c.read) << c.fronts;
}

class Merge : public ::testing::Test {
protected:
    // root_ is a member and so exists before SetUp runs; the folders are made for each test, and
    // the job's size and resolution match the pages that page() draws.
    void SetUp() override
    {
        CreateDirectoryW(u"C:\\Scans", nullptr);
        CreateDirectoryW(u"C:\\Temp", nullptr);
        job_.saveType = PageFileType::Pdf;
        job_.resolution = 75;
        job_.pixelsWide = 40;
        job_.pixelsHigh = 30;
    }
    // A 40 x 30 JPEG page of one colour in the temporary folder.
    std::u16string page(const char* colour)
    {
        // The colour is part of the name, so pages of different colours don't collide, and a
        // repeated colour overwrites its earlier file.
        std::u16string name = u"C:\\Temp\\Jpg" + ps::to_utf16(colour) + u".tmp";
        std::string host = ps::fs::toHostPath(name)->string();
        // ImageMagick's convert runs outside the Windows path layer and therefore needs the host
        // path.
        std::system(("convert -size 40x30 xc:'" + std::string(colour) + "' -density 75 jpeg:'" + host + "'").c_str());
        return name;
    }
    // Reads in binary mode so that pages can be compared exactly; a file that can't be opened
    // gives an empty string.
    static std::string bytes(const std::string& host)
    {
        std::ifstream in(host, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string run(const std::string& command)
    {
        // The command's output is gathered in chunks until the pipe ends, and pclose then waits
        // for the command to finish.
        FILE* in = popen((command + " 2>&1").c_str(), "r");
        std::string out;
        char chunk[1024];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) out.append(chunk, n);
        pclose(in);
        return out;
    }

    ps::fs::ScopedTestRoot root_;
    PushJob job_;
    FileNameState names_;
};

TEST_F(Merge, PdfPagesComeInReadingOrderAndTheTemporaryPagesGo)
{
    // Fronts red, green; backs scanned last sheet first: blue (back of 2), white (back of 1).
    std::vector<std::u16string> pages{page("red"), page("lime"), page("blue"), page("white")};
    // The expected bytes are taken before the merge, because it deletes the pages. With 2 fronts,
    // red, lime, blue, white must be read as red, white, lime, blue.
    std::vector<std::string> contents;
    for (const char16_t* order : {u"red", u"white", u"lime", u"blue"})
        contents.push_back(bytes(ps::fs::toHostPath(u"C:\\Temp\\Jpg" + std::u16string(order) + u".tmp")->string()));
    // The merge rewrites the list it is given, so it gets a copy and pages keeps the old names for
    // the deletion check below.
    std::vector<std::u16string> list = pages;
    ASSERT_EQ(CreatePdfFromJpg(list, {u"C:\\Scans", job_, 2}, {}, names_), 0);
    ASSERT_EQ(list.size(), 1u);
    // Only the 13 characters of folder and prefix and the 8 of number and extension are compared;
    // the part between them is left open.
    EXPECT_EQ(list[0].substr(0, 13), u"C:\\Scans\\img-");
    EXPECT_EQ(list[0].substr(list[0].size() - 8), u"-000.pdf");
    for (const auto& p : pages) EXPECT_EQ(GetFileAttributesW(p.c_str()), INVALID_FILE_ATTRIBUTES);
    std::string pdf = ps::fs::toHostPath(list[0])->string();
    EXPECT_NE(run("pdfinfo '" + pdf + "'").find("Pages:           4"), std::string::npos);
    EXPECT_EQ(run("qpdf --check '" + pdf + "' | grep -c ERROR"), "0\n");
    // Each page shows its JPEG unchanged: extracted in page order, byte for byte.
    std::string out = root_.host().string() + "/x";
    // With -j, pdfimages writes embedded JPEG data out as it is, numbered from -000.jpg, so a page
    // compressed again would differ from its source.
    run("pdfimages -j '" + pdf + "' " + out);
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "-%03d.jpg", i);
        EXPECT_EQ(bytes(out + name), contents[i]) << i;
    }
}

TEST_F(Merge, FailedMergesKeepThePagesAsJpegFiles)
{
    // A page that is no JPEG stops the PDF; the OFD writer finds no zip library beside this program.
    for (PageFileType type : {PageFileType::Pdf, PageFileType::Ofd}) {
        // Each round needs new pages, since the failed merge before it replaced the names in the
        // list and the kept files were deleted.
        std::vector<std::u16string> list{page("red"), page("blue")};
        if (type == PageFileType::Pdf) {
            // CREATE_ALWAYS cuts the second page to zero bytes, while the first stays a valid
            // JPEG, so the merge meets a good page before the bad one.
            HANDLE file = CreateFileW(list[1].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            CloseHandle(file);
        }
        job_.saveType = type;
        // A front count of 0 leaves the pages in scanning order.
        const int result = type == PageFileType::Pdf ? CreatePdfFromJpg(list, {u"C:\\Scans", job_, 0}, {}, names_)
                                                     : CreateOfdFromJpg(list, {u"C:\\Scans", job_, 0}, {}, names_);
        EXPECT_EQ(result, -1);
        ASSERT_EQ(list.size(), 2u);
        for (const auto& kept : list) {
            EXPECT_EQ(kept.substr(kept.size() - 4), u".jpg");
            EXPECT_NE(GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES);
            // The kept pages are deleted as they are checked, so a file found in the save folder
            // afterwards can only be a leftover of the merge.
            DeleteFileW(kept.c_str());
        }
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(u"C:\\Scans\\*.*", &data);
        int left = 0;
        if (find != INVALID_HANDLE_VALUE) {
            // Adds 1 for a file and 0 for a folder, which keeps the "." and ".." entries out of
            // the count.
            do left += !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            while (FindNextFileW(find, &data));
            FindClose(find);
        }
        EXPECT_EQ(left, 0) << "no document and no claimed name stays";
    }
}

}  // namespace
}  // namespace scanrelay
