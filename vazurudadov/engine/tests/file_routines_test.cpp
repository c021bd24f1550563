// Folder trees against diff, the loader rule of the copy helper, the per-user product folders and the
// removal of empty folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/message_box.h"
#include "registry/registry.h"
#include "setup/file_copy.h"
#include "setup/file_routines.h"
#include "setup/registry_text.h"
#include "setup_fixture.h"

using namespace ps::setup;
using setup_test::PackageRoot;

namespace {

// The parent folders come first because an ofstream does not create them and would fail without a
// word. The stream is a temporary, closed at the end of its statement, so the text is written out
// before the code under test reads it.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace

// The root "C:\pkg\drivers" is 14 characters, 28 bytes: C:\pkg\drivers\sub\a.dll lands at <dest>\sub\a.dll.
TEST_F(PackageRoot, CopyThenDeleteTreeMatchesDiff)
{
    std::filesystem::path source = host(u"C:\\") / "pkg" / "drivers";
    writeFile(source / "sub" / "a.dll", "a");
    // 70,000 bytes is more than 64 KiB (65,536), so a copy that moves blocks of that size or
    // smaller has to loop to get the whole file.
    writeFile(source / "sub" / "deeper" / "b.dat", std::string(70000, 'b'));
    writeFile(source / "top.inf", "[Version]");
    // diff -r also reports a folder present on one side only, so the empty folder has to arrive in
    // the copy too.
    std::filesystem::create_directories(source / "empty");
    // Ties the literal 28 below to the path it is measured from: the last argument of
    // CopyFolderTree counts bytes of UTF-16 text, not characters.
    ASSERT_EQ(std::u16string_view(u"C:\\pkg\\drivers").size() * 2, 28u);
    std::filesystem::create_directories(host(u"D:\\") / "copy");  // the caller's folder; the levels below are made
    EXPECT_EQ(CopyFolderTree(u"C:\\pkg\\drivers", u"D:\\copy", 28), 0);
    EXPECT_TRUE(std::filesystem::exists(host(u"D:\\copy\\sub\\a.dll")));
    std::string diff = "diff -r '" + source.string() + "' '" + host(u"D:\\copy").string() + "'";
    EXPECT_EQ(std::system(diff.c_str()), 0);

    // The root folder goes along with its contents, so the second delete finds nothing and returns
    // 2, the value of ERROR_FILE_NOT_FOUND. A missing or empty source of a copy gives the same
    // code.
    EXPECT_EQ(DeleteFolderTree(u"D:\\copy"), 0);
    EXPECT_FALSE(std::filesystem::exists(host(u"D:\\")/"copy"));
    EXPECT_EQ(DeleteFolderTree(u"D:\\copy"), 2);
    EXPECT_EQ(CopyFolderTree(u"C:\\missing", u"D:\\copy", 20), 2);
    EXPECT_EQ(CopyFolderTree(u"", u"D:\\copy", 0), 2);
    // A root length past the entries' paths cuts them to nothing: never read out of bounds.
    std::filesystem::create_directories(host(u"D:\\") / "flat");
    EXPECT_EQ(CopyFolderTree(u"C:\\pkg\\drivers", u"D:\\flat", 4096), 0);
}

TEST_F(PackageRoot, CopyFailureShowsStringTwoHundredThreeAndEnds)
{
    // ASSERT_EXIT runs the block in a child process, where the OK answer must end the program with
    // code 1. The exit with 0 is reached only if the call returns, and then the death test fails.
    ASSERT_EXIT(
        {
            ps::message_box::queueAnswer(IDOK);
            CopyPackageFolderOrExit(nullptr, u"C:\\missing", u"D:\\copy", 20, u"Arabic");
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    // The child's queued answer does not reach this process, so the parent queues its own. After
    // Cancel the call returns and hands on the copy's code 2.
    ps::message_box::queueAnswer(IDCANCEL);
    EXPECT_EQ(CopyPackageFolderOrExit(nullptr, u"C:\\missing", u"D:\\copy", 20, u"Arabic"), 2);
}

TEST_F(PackageRoot, ModuleCopiedAsItsLoaderFile)
{
    // The configuration names "krm7300cms.dll"; the package holds "krm7300cms.dll.so".
    EXPECT_TRUE(copyToName(u"D:\\pkg\\Driver\\x64\\krm7300cms.dll", u"C:\\Windows\\System32\\krm7300cms.dll"));
    EXPECT_TRUE(std::filesystem::exists(host(u"C:\\Windows\\System32\\krm7300cms.dll.so")));
    EXPECT_TRUE(copyIntoFolder(u"D:\\pkg\\Driver\\x64\\krm7300gdi.dll", u"C:\\Windows\\System32"));
    EXPECT_TRUE(std::filesystem::exists(host(u"C:\\Windows\\System32\\krm7300gdi.dll.so")));
    EXPECT_TRUE(copyIntoFolder(u"D:\\pkg\\Driver\\x64\\KRM7300.INF", u"C:\\Windows\\System32"));
    EXPECT_TRUE(std::filesystem::exists(host(u"C:\\Windows\\System32\\krm7300.inf")));  // the search's spelling
    EXPECT_FALSE(copyIntoFolder(u"D:\\pkg\\Driver\\x64\\absent.dll", u"C:\\Windows\\System32"));
}

TEST_F(PackageRoot, ProfileFoldersOfEveryUser)
{
    const std::u16string list = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
    ASSERT_TRUE(writeTextAt(HKEY_LOCAL_MACHINE, list + u"S-1-5-21-9-1002", u"ProfileImagePath", u"C:\\Users\\other"));
    const std::u16string me = u"C:\\Users\\" + ps::fs::userName();
    // Both profiles get the same two folders, so one call must clean each user and still leave the
    // neighbouring Keep alone.
    for (const std::u16string& user : {me, std::u16string(u"C:\\Users\\other")}) {
        writeFile(host(user + u"\\AppData\\Roaming") / "VEXO" / "krm7300" / "state.dat", "s");
        writeFile(host(user + u"\\AppData\\Roaming") / "Keep" / "k.dat", "k");
    }
    DeleteProfileFolders();
    for (const std::u16string& user : {me, std::u16string(u"C:\\Users\\other")}) {
        EXPECT_FALSE(std::filesystem::exists(host(user + u"\\AppData\\Roaming") / "VEXO"));
        EXPECT_TRUE(std::filesystem::exists(host(user + u"\\AppData\\Roaming") / "Keep" / "k.dat"));
    }
}

TEST_F(PackageRoot, ProfileFoldersSparedWithoutUsersOrDirs)
{
    const std::u16string me = u"C:\\Users\\" + ps::fs::userName();
    writeFile(host(me + u"\\AppData\\Roaming") / "VEXO" / "krm7300" / "state.dat", "s");
    // Only the three service accounts: nothing to delete.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE,
                  u"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1004336348-1177238915-682003330-1001");
    DeleteProfileFolders();
    EXPECT_TRUE(std::filesystem::exists(host(me + u"\\AppData\\Roaming") / "VEXO" / "krm7300" / "state.dat"));
    // A package without Dir texts would name the whole roaming folder: nothing is deleted.
    ps::registry::writeMachineDefaults();
    // The text loads without error, so sparing the folder is the work of DeleteProfileFolders and
    // not of a refused configuration.
    ASSERT_TRUE(loadSetupCfgBytes("<SERTUP_INFO><CreateFolder><Folder/></CreateFolder></SERTUP_INFO>"));
    DeleteProfileFolders();
    EXPECT_TRUE(std::filesystem::exists(host(me + u"\\AppData\\Roaming") / "VEXO" / "krm7300" / "state.dat"));
}

TEST_F(PackageRoot, EmptyFoldersUpToTheFirstThatIsNot)
{
    std::filesystem::create_directories(host(u"C:\\") / "a" / "b" / "c");
    writeFile(host(u"C:\\") / "a" / "keep.txt", "k");
    // c is empty and goes, which empties b; a still holds keep.txt, so the climb ends there and
    // the result is 0.
    EXPECT_EQ(RemoveEmptyFolders(u"C:\\a\\b\\c"), 0);
    EXPECT_FALSE(std::filesystem::exists(host(u"C:\\") / "a" / "b"));
    EXPECT_TRUE(std::filesystem::exists(host(u"C:\\") / "a" / "keep.txt"));
    std::filesystem::create_directories(host(u"D:\\") / "x" / "y");
    EXPECT_EQ(RemoveEmptyFolders(u"D:\\x\\y"), 0);
    EXPECT_FALSE(std::filesystem::exists(host(u"D:\\") / "x"));
    EXPECT_TRUE(std::filesystem::exists(host(u"D:\\")));  // never the drive root
    // An empty path gives 3, the value of ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(RemoveEmptyFolders(u""), 3);
}
