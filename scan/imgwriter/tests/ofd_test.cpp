// OFD documents through the library staged and loaded by name, as ScanBench loads it beside its zip library;
// and the ScanRelay options of the OFD writer in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "fs/test_root.h"
#include "imgwriter/imgwriter.h"
#include "imgwriter/ofd_writer.h"
#include "module/library.h"
#include "staging.h"
#include "support/test_pages.h"

using namespace imgwriter::test;
namespace fs = std::filesystem;

namespace {

// Stages the library under the test root, loads it by name and calls its exports through looked-up
// pointers, so the documents come out of the built library. Staging must come before loading, and
// the pointers hold only while module stays loaded. Pages go through PDF_AddPage, OFD_Finish turns
// their paths into an archive, and unzip, zipinfo and xmllint read it back. The last test builds
// COfdWriter in the test process instead, to set options that the OFD_Finish calls here do not
// pass.
const fs::path kLibDir = IMGWRITER_LIB_DIR;
const std::u16string kProgram = u"C:\\Program Files\\ScanBench";

class OfdDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryW(u"C:\\out", nullptr));
        std::string why;
        const auto library = imgwrite::stageImgWriter(kLibDir, kProgram, "", why);
        ASSERT_TRUE(library) << why;
        module = LoadLibraryW(library->c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        // GetProcAddress knows no signature, so the PFN types must match the exports exactly; a
        // mismatch would show only when the call goes wrong.
        addPage = reinterpret_cast<PFN_PDF_AddPage>(reinterpret_cast<void*>(GetProcAddress(module, "PDF_AddPage")));
        finish = reinterpret_cast<PFN_OFD_Finish>(reinterpret_cast<void*>(GetProcAddress(module, "OFD_Finish")));
        ASSERT_TRUE(addPage && finish);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion in SetUp has failed, so module may still
        // be null here.
        if (module) FreeLibrary(module);
    }

    ImgWriterPathList addPages(const std::vector<PagePixels>& pages)
    {
        ImgWriterPathList paths;
        int number = 1;
        for (const PagePixels& pixels : pages) {
            MappedPage mapped(pixels, 300);
            std::u16string path;
            EXPECT_EQ(addPage(mapped.image(), path, number++), 1);
            paths.push_back(path);
        }
        return paths;
    }

    static std::string entry(const std::string& ofd, const std::string& name)
    {
        return run("unzip -p " + ofd + " '" + name + "'");
    }

    static bool tempFolderHolds(const std::string& name)
    {
        for (const std::string& entry : tempFolderEntries())
            if (entry == name) return true;
        return false;
    }

    ps::fs::ScopedTestRoot root;
    HMODULE module = nullptr;
    PFN_PDF_AddPage addPage = nullptr;
    PFN_OFD_Finish finish = nullptr;
};

}  // namespace

TEST_F(OfdDocuments, ThreePagesMakeAValidArchiveInTheStandardsOrder)
{
    ImgWriterPathList paths = addPages({patternPage(2480, 3508, 24), patternPage(300, 200, 8), patternPage(99, 51, 1)});
    // A page name outside ASCII is written into the resource list as UTF-8.
    const std::u16string renamed = paths.back().substr(0, paths.back().rfind(u'\\') + 1) + u"页面.jpg";
    // Copy and delete stand in for a rename; the list must then carry the new path, because
    // OFD_Finish takes both the file and its entry name from it.
    ASSERT_TRUE(CopyFileW(paths.back().c_str(), renamed.c_str(), FALSE));
    DeleteFileW(paths.back().c_str());
    paths.back() = renamed;

    ASSERT_EQ(finish(paths, 2480, 3508, 300, 24, u"C:\\out\\scan.ofd"), 1);
    const std::string ofd = host(u"C:\\out\\scan.ofd").string();
    int status = -1;
    run("unzip -tq " + ofd, &status);
    EXPECT_EQ(status, 0);

    const std::string names = run("zipinfo -1 " + ofd);
    std::vector<std::string> expected = {"Doc_0/", "Doc_0/Document.xml", "Doc_0/DocumentRes.xml", "Doc_0/Pages/"};
    for (int i = 0; i < 3; ++i) {
        expected.push_back("Doc_0/Pages/Page_" + std::to_string(i) + "/");
        expected.push_back("Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml");
    }
    expected.push_back("Doc_0/Res/");
    std::vector<std::string> files;
    for (const std::u16string& path : paths) files.push_back("Doc_0/Res/" + ps::to_utf8(path.substr(path.rfind(u'\\') + 1)));
    expected.insert(expected.end(), files.begin(), files.end());
    expected.push_back("OFD.xml");
    // Entry names are in the system code page (UTF-8 here) without the archive's UTF-8 mark, so zipinfo
    // shows the one name outside ASCII in its own way; its place in the order is what counts.
    std::istringstream listed(names);
    std::string line;
    size_t i = 0;
    // The counter lives outside the loop so that it ends as the number of entries listed: one too
    // many fails at the bound inside, one too few at the comparison after the loop.
    for (; std::getline(listed, line); ++i) {
        ASSERT_LT(i, expected.size()) << line;
        const bool ascii = std::all_of(expected[i].begin(), expected[i].end(), [](char c) { return c > 0; });
        if (ascii) EXPECT_EQ(line, expected[i]);
        else EXPECT_TRUE(line.starts_with("Doc_0/Res/") && line.ends_with(".jpg")) << line;
    }
    EXPECT_EQ(i, expected.size());

    for (const char* xml : {"OFD.xml", "Doc_0/Document.xml", "Doc_0/DocumentRes.xml", "Doc_0/Pages/Page_0/Content.xml",
                            "Doc_0/Pages/Page_2/Content.xml"}) {
        // The exit status of a pipe is that of its last command, so status tells whether xmllint
        // could parse the entry.
        run("unzip -p " + ofd + " " + xml + " | xmllint --noout -", &status);
        EXPECT_EQ(status, 0) << xml;
    }
    const std::string document = entry(ofd, "Doc_0/Document.xml");
    // IDs run without gaps. Three pages take 1 to 3 for their images, 4 to 6 for the pages, then a
    // layer and an image object in turn: 7 and 8, 9 and 10, 11 and 12. The highest is thus 12,
    // four for each page.
    EXPECT_NE(document.find("<ofd:MaxUnitID>12</ofd:MaxUnitID>"), std::string::npos) << document;
    EXPECT_NE(document.find("<ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox>"), std::string::npos);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(document.find("<ofd:Page ID=\"" + std::to_string(4 + i) + "\" BaseLoc=\"Pages/Page_" +
                                std::to_string(i) + "/Content.xml\"/>"),
                  std::string::npos);
    for (int i = 0; i < 3; ++i) {
        const std::string content = entry(ofd, "Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml");
        EXPECT_NE(content.find("<ofd:Layer ID=\"" + std::to_string(7 + 2 * i) + "\""), std::string::npos) << content;
        EXPECT_NE(content.find("<ofd:ImageObject ID=\"" + std::to_string(8 + 2 * i) + "\""), std::string::npos);
        EXPECT_NE(content.find("ResourceID=\"" + std::to_string(1 + i) + "\""), std::string::npos);
    }
    // Millimetres are pixels x 25.4 / 300. The width 2480 gives 209.97333; the height 3508 gives
    // 297.010666..., whose nearest single-precision value prints as 297.01068. The document's own
    // box above is in whole millimetres.
    EXPECT_NE(entry(ofd, "Doc_0/Pages/Page_0/Content.xml").find("<ofd:PhysicalBox>0 0 209.97333 297.01068</ofd:PhysicalBox>"),
              std::string::npos);
    const std::string res = entry(ofd, "Doc_0/DocumentRes.xml");
    EXPECT_NE(res.find("<ofd:MultiMedia ID=\"3\" Type=\"Image\" Format=\"JPG\"><ofd:MediaFile>\xE9\xA1\xB5\xE9\x9D\xA2.jpg"
                       "</ofd:MediaFile></ofd:MultiMedia>"),
              std::string::npos)
        << res;
    EXPECT_EQ(res.compare(0, 5, "<?xml"), 0);  // no byte-order mark
    EXPECT_TRUE(tempFolderEntries().empty());
}

TEST_F(OfdDocuments, TheLibraryNeverLinksTheZipLibrary)
{
    const std::string dynamic = run("readelf -d " + (kLibDir / "ImgWriter.dll.so").string());
    // Finding libjpeg proves that the listing was read, so the two absences that follow mean
    // something. The zip library is loaded at run time instead.
    EXPECT_NE(dynamic.find("libjpeg"), std::string::npos);
    EXPECT_EQ(dynamic.find("libminizip"), std::string::npos);
    EXPECT_EQ(dynamic.find("libz."), std::string::npos);
}

TEST_F(OfdDocuments, WithoutTheZipLibraryNothingIsWrittenAndThePagesStay)
{
    FreeLibrary(module);
    // Cleared at once so that TearDown does not free the old handle again if the reload fails.
    module = nullptr;
    fs::remove(host(kProgram + u"\\zlibwapi.dll.so"));
    module = LoadLibraryW((kProgram + u"\\ImgWriter.dll").c_str());
    ASSERT_NE(module, nullptr);
    // The pointers from SetUp led into the library that was just unloaded and must be looked up
    // again.
    addPage = reinterpret_cast<PFN_PDF_AddPage>(reinterpret_cast<void*>(GetProcAddress(module, "PDF_AddPage")));
    finish = reinterpret_cast<PFN_OFD_Finish>(reinterpret_cast<void*>(GetProcAddress(module, "OFD_Finish")));
    ImgWriterPathList paths = addPages({patternPage(64, 64, 8)});
    ps::debug::clear();
    EXPECT_EQ(finish(paths, 64, 64, 300, 8, u"C:\\out\\none.ofd"), 0);
    EXPECT_NE(ps::debug::contents().find("load zlibwapi.dll fail! 3"), std::string::npos);
    EXPECT_FALSE(fs::exists(host(u"C:\\out\\none.ofd")));
    // Here the page files outlive the failure, unlike the failures over a bad output path, after
    // which the temporary folder is expected to be empty.
    EXPECT_TRUE(fs::exists(host(paths.front())));
}

TEST_F(OfdDocuments, AnOutputPathWithoutANameOrFolderFailsAndLeavesTheTemporaryFolderAlone)
{
    WCHAR temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    const std::u16string sentinel = std::u16string(temp, n) + u"sentinel.txt";
    std::ofstream(host(sentinel)) << "keep me";

    ImgWriterPathList paths = addPages({patternPage(64, 64, 8)});
    EXPECT_EQ(finish(paths, 64, 64, 300, 8, u"C:\\out\\"), 0);
    EXPECT_TRUE(fs::exists(host(sentinel)));
    paths = addPages({patternPage(64, 64, 8)});
    EXPECT_EQ(finish(paths, 64, 64, 300, 8, u"C:\\missing\\x.ofd"), 0);
    // The sentinel goes first, so that the last check is about the files of the two failed exports
    // alone.
    fs::remove(host(sentinel));
    EXPECT_TRUE(tempFolderEntries().empty());
}

TEST_F(OfdDocuments, ScanRelaysBuildLoadsFromTheProgramFolderAndTakesTheCallersSizes)
{
    // In process, the program is the test itself: its folder's stand-in Windows path holds no zip library yet.
    ImgWriterPathList paths = addPages({patternPage(600, 300, 24)});
    ps::debug::clear();
    {
        // The block ends this writer before the library is put in place; a fresh writer then has
        // to find it.
        imgwriter::COfdWriter writer({.zipSearch = imgwriter::OfdWriterOptions::ZipSearch::ProgramFolder});
        EXPECT_FALSE(writer.IsZlibLoaded());
        EXPECT_NE(ps::debug::contents().find("1:load zlibwapi.dll fail!"), std::string::npos);
    }
    WCHAR self[MAX_PATH + 1] = {};
    const std::u16string program(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    const fs::path folder = host(program).parent_path();
    fs::create_directories(folder);
    fs::copy_file(fs::canonical(kLibDir / "zlibwapi.dll.so"), folder / "zlibwapi.dll.so");
    imgwriter::COfdWriter writer({.zipSearch = imgwriter::OfdWriterOptions::ZipSearch::ProgramFolder});
    ASSERT_TRUE(writer.IsZlibLoaded());
    // The sizes passed are twice those of the 600 x 300 page. 1200 x 25.4 / 300 = 101.6 and 600 x
    // 25.4 / 300 = 50.8 show that the caller's numbers set the box; the image's own would give
    // 50.8 x 25.4.
    ASSERT_TRUE(writer.SaveAsOfd(paths, {1200}, {600}, 300, u"C:\\out\\relay.ofd"));
    const std::string content = entry(host(u"C:\\out\\relay.ofd").string(), "Doc_0/Pages/Page_0/Content.xml");
    EXPECT_NE(content.find("0 0 101.60000 50.80000"), std::string::npos) << content;
}
