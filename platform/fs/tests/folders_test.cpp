// Folder operations, attributes, full and current paths, temporary names and the special folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "fs/test_root.h"

namespace stdfs = std::filesystem;

namespace {

// Runs the folder, copy, move, path and special-folder calls on a test root and compares their
// return values and last errors with what is then on the host disk. The fixture's helpers write
// and read that disk directly, so the setup does not rest on the calls being tested. Lengths
// matter throughout: a call that fits returns the characters without the terminator, while one
// given too small a buffer returns the size needed with it. The backslash test at the end works on
// buffers alone and needs no root.
class Folders : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root;

    stdfs::path host(const char* rel) const { return root.host() / "c" / rel; }
    // Missing parent folders are made first. The path is used as spelt, so a folder made by an
    // earlier call must be named here in the same case.
    void put(const char* rel, const std::string& bytes) const
    {
        stdfs::create_directories(host(rel).parent_path());
        std::ofstream(host(rel), std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string, so a compare with "" does not prove that the file
    // exists.
    std::string contents(const char* rel) const
    {
        std::ifstream in(host(rel), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(Folders, CreateAndRemoveReportThePlatformErrors)
{
    EXPECT_TRUE(CreateDirectoryW(u"C:\\New", nullptr));
    SetLastError(0);
    EXPECT_FALSE(CreateDirectoryW(u"C:\\NEW", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    SetLastError(0);
    // Only the last part of the path is ever created; the missing parent is an error, not
    // something to fill in.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\missing\\child", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    put("New/f.txt", "x");
    SetLastError(0);
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\new"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(DeleteFileW(u"C:\\new\\F.TXT"));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\new"));
    SetLastError(0);
    // The folder itself is gone by now, so the error speaks of the path and not of the file.
    EXPECT_FALSE(DeleteFileW(u"C:\\new\\f.txt"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(PathFileExistsW(u"C:\\new"));
    EXPECT_TRUE(PathFileExistsW(u"c:\\windows\\system32"));
}

TEST_F(Folders, CopyAndMoveHonourTheirExistingTargetRules)
{
    put("a.txt", "alpha");
    put("b.txt", "beta");
    SetLastError(0);
    // TRUE means fail if the target exists. The next copy passes FALSE and writes into the
    // existing file under its old spelling.
    EXPECT_FALSE(CopyFileW(u"C:\\a.txt", u"C:\\b.txt", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(CopyFileW(u"C:\\a.txt", u"C:\\B.TXT", FALSE));
    EXPECT_EQ(contents("b.txt"), "alpha");

    SetLastError(0);
    EXPECT_FALSE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", 0));
    // A move onto an existing target reports ERROR_ALREADY_EXISTS, where the copy above reports
    // ERROR_FILE_EXISTS; callers may tell them apart.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Both files hold "alpha" after the copy, so new bytes are needed to show that the move really
    // replaced the target.
    put("a.txt", "again");
    EXPECT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(contents("b.txt"), "again");
    EXPECT_FALSE(stdfs::exists(host("a.txt")));

    // A rename that changes only the case takes the new spelling.
    EXPECT_TRUE(MoveFileExW(u"C:\\b.txt", u"C:\\B.TXT", 0));
    // The target name finds the source file itself. That must not count as an existing target,
    // since no replace flag was given.
    EXPECT_TRUE(stdfs::exists(host("B.TXT")));
    EXPECT_FALSE(stdfs::exists(host("b.txt")));

    SetLastError(0);
    EXPECT_FALSE(CopyFileW(u"C:\\none.txt", u"C:\\c.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Folders, CopyFileExTakesItsFlagsAndItsCancelFlag)
{
    put("a.txt", "alpha");
    put("b.txt", "beta");
    SetLastError(0);
    EXPECT_FALSE(CopyFileExW(u"C:\\a.txt", u"C:\\b.txt", nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // The flag is already set when the copy starts, so it has to stop before the target is
    // touched: "beta" must survive.
    BOOL cancel = TRUE;
    SetLastError(0);
    EXPECT_FALSE(CopyFileExW(u"C:\\a.txt", u"C:\\b.txt", nullptr, nullptr, &cancel, COPY_FILE_RESTARTABLE));
    EXPECT_EQ(GetLastError(), ERROR_REQUEST_ABORTED);
    EXPECT_EQ(contents("b.txt"), "beta");
    cancel = FALSE;
    EXPECT_TRUE(CopyFileExW(u"C:\\a.txt", u"C:\\b.txt", nullptr, nullptr, &cancel, COPY_FILE_RESTARTABLE));
    EXPECT_EQ(contents("b.txt"), "alpha");
    SetLastError(0);
    EXPECT_FALSE(CopyFileExW(u"C:\\none.txt", u"C:\\c.txt", nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Folders, CopyKeepsEveryByteAndTruncatesALongerTarget)
{
    // 3 MiB and 17 bytes is 3,145,745, no multiple of a usual block size, so a copy made in blocks
    // ends with a short one.
    std::string large((3u << 20) + 17, '\0');
    // The product alone repeats every 256 bytes. The shifted term adds 1 for each 64 KiB, so byte
    // 0 is 0 and byte 65536 is 1, and a block copied to the wrong place shows up.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 131 + (i >> 16));
    put("large.bin", large);
    put("empty.bin", "");
    put("long.bin", std::string(5000, 'z'));
    put("short.bin", "four");
    struct Case {
        const char16_t* from;
        const char16_t* to;
        const char* source;
        const char* target;
    };
    for (const Case& c : {Case{u"C:\\large.bin", u"C:\\copy.bin", "large.bin", "copy.bin"},
                          Case{u"C:\\empty.bin", u"C:\\large2.bin", "empty.bin", "large2.bin"},
                          Case{u"C:\\short.bin", u"C:\\long.bin", "short.bin", "long.bin"}}) {
        // The empty source needs a longer target already in place, or the case would not test
        // truncation.
        if (std::string(c.target) == "large2.bin") put("large2.bin", large);
        EXPECT_TRUE(CopyFileW(c.from, c.to, FALSE)) << c.source;
        // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of contents.
        EXPECT_TRUE(contents(c.target) == contents(c.source)) << c.source << " -> " << c.target;
    }
    EXPECT_EQ(stdfs::file_size(host("copy.bin")), large.size());
    // The size is asked of the host because an empty string from contents would also fit a target
    // that had vanished.
    EXPECT_EQ(stdfs::file_size(host("large2.bin")), 0u);
    EXPECT_EQ(contents("long.bin"), "four");
}

TEST_F(Folders, DiskFreeSpaceIsTheFileSystemsOrTheSetting)
{
    ULARGE_INTEGER available{}, total{}, free{};
    ::unsetenv("PRINTSUITE_DISKFREE");
    // The real figures differ from one machine to the next, so only their relation is checked.
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\Windows", &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(available.QuadPart, total.QuadPart);
    ::setenv("PRINTSUITE_DISKFREE", "367001600", 1);
    // The total may be left out with null. The setting is a count of bytes, here 350 MiB, and it
    // replaces both the available and the free figure.
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\Windows", &available, nullptr, &free));
    EXPECT_EQ(available.QuadPart, 367001600u);
    EXPECT_EQ(free.QuadPart, 367001600u);
    ::unsetenv("PRINTSUITE_DISKFREE");
    SetLastError(0);
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"C:\\missing\\folder", &available, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Folders, FullAndCurrentPaths)
{
    WCHAR buffer[MAX_PATH];
    LPWSTR filePart = nullptr;
    ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\WINDOWS\\system32"));
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    EXPECT_EQ(std::u16string(buffer, n), u"C:\\Windows\\System32");  // the spelling on disk

    // Resolved against the current folder set above: ".." drops System32, which leaves
    // C:\Windows\win.ini. The file part points into the same buffer, at the last name.
    n = GetFullPathNameW(u"..\\win.ini", MAX_PATH, buffer, &filePart);
    EXPECT_EQ(std::u16string(buffer, n), u"C:\\Windows\\win.ini");
    ASSERT_NE(filePart, nullptr);
    EXPECT_EQ(ps::wview(filePart), u"win.ini");
    // n is 18, the length without the terminator, so the size needed is 19.
    EXPECT_EQ(GetFullPathNameW(u"..\\win.ini", 5, buffer, nullptr), n + 1);  // too small: the size needed

    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\nowhere"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), 20u);  // unchanged: "C:\Windows\System32" and terminator
}

TEST_F(Folders, TemporaryFolderAndNames)
{
    WCHAR temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(temp[n - 1], u'\\');
    // Three characters cannot hold the path, so the answer is its length and one more for the
    // terminator.
    EXPECT_EQ(GetTempPathW(3, temp), n + 1);

    WCHAR name[MAX_PATH];
    // Fetched again, so that the test does not depend on what the call with too small a buffer
    // left in temp.
    ASSERT_TRUE(GetTempPathW(MAX_PATH, temp));
    // With 0 the call picks a number itself and creates the file. Only three characters of the
    // prefix are used, so "PRNT" becomes "PRN".
    UINT first = GetTempFileNameW(temp, u"PRNT", 0, name);
    ASSERT_NE(first, 0u);
    std::u16string made(ps::wview(name));
    std::u16string expected = std::u16string(ps::wview(temp)) + u"PRN";
    EXPECT_EQ(made.substr(0, expected.size()), expected);
    EXPECT_EQ(made.substr(made.size() - 4), u".tmp");
    EXPECT_TRUE(PathFileExistsW(name));
    // The first file is still on disk, and a number is taken only if its file can be created new,
    // so the second number must differ.
    UINT second = GetTempFileNameW(temp, u"PRNT", 0, name);
    EXPECT_NE(second, first);

    // The folder has no trailing separator, so one is added; the number appears in upper-case hex
    // and comes back unchanged.
    EXPECT_EQ(GetTempFileNameW(u"C:\\Windows", u"ab", 0x1A2B, name), 0x1A2Bu);
    EXPECT_EQ(ps::wview(name), u"C:\\Windows\\ab1A2B.tmp");
    EXPECT_FALSE(PathFileExistsW(name));  // a given number only makes the name

    SetLastError(0);
    EXPECT_EQ(GetTempFileNameW(u"C:\\nowhere", u"x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Folders, SpecialFoldersLieInsideTheRoot)
{
    const std::u16string profile = u"C:\\Users\\" + ps::fs::userName();
    const std::pair<int, std::u16string> cases[] = {
        {CSIDL_APPDATA, profile + u"\\AppData\\Roaming"},
        {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
        {CSIDL_DESKTOPDIRECTORY, profile + u"\\Desktop"},
        {CSIDL_COMMON_DESKTOPDIRECTORY, u"C:\\Users\\Public\\Desktop"},
        {CSIDL_PROGRAM_FILES, u"C:\\Program Files"},
    };
    WCHAR path[MAX_PATH];
    for (const auto& [csidl, expected] : cases) {
        SCOPED_TRACE(csidl);
        // S_OK also says that the folder exists, so this needs a root in which these folders are
        // already made.
        EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
        EXPECT_EQ(ps::wview(path), expected);
        // This call turns S_FALSE into failure, so TRUE again depends on the folder being there.
        EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE));
    }
    stdfs::remove_all(root.host() / "c/ProgramData");
    // The missing folder still gets its name, and S_FALSE reports that it is not there. With the
    // create flag, the next call makes it and returns S_OK.
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), S_FALSE);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_TRUE(stdfs::is_directory(root.host() / "c/ProgramData"));
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);

    EXPECT_EQ(GetWindowsDirectoryW(path, MAX_PATH), 10u);
    EXPECT_EQ(ps::wview(path), u"C:\\Windows");
    // The path has 19 characters, so a buffer of 5 yields 20, while the fitting call above returns
    // 10 with no terminator counted.
    EXPECT_EQ(GetSystemDirectoryW(path, 5), 20u);
}

}  // namespace

// The buffer is taken to hold MAX_PATH characters, 260 with the terminator. At 258 characters a
// backslash still fits and makes 259; at 259 the call returns null and leaves the terminator in
// place.
TEST(PathAddBackslash, AddsOneUnlessEmptyOrPresentOrFull)
{
    struct Case {
        std::u16string path;
        std::u16string after;
        bool added;
    } cases[] = {
        {u"C:\\Scans", u"C:\\Scans\\", true},
        {u"C:\\Scans\\", u"C:\\Scans\\", false},
        {u"", u"", false},
        {std::u16string(258, u'a'), std::u16string(258, u'a') + u"\\", true},
    };
    for (const auto& c : cases) {
        WCHAR buffer[260] = {};
        // copy writes no terminator; the zeroed buffer supplies it.
        c.path.copy(buffer, c.path.size());
        LPWSTR end = PathAddBackslashW(buffer);
        ASSERT_NE(end, nullptr) << c.path.size();
        EXPECT_EQ(std::u16string(buffer), c.after);
        // The result points at the terminator whether or not a backslash was added: for
        // "C:\Scans\" it is the start plus 9 in both cases.
        EXPECT_EQ(end, buffer + c.after.size());
        EXPECT_EQ(*end, u'\0');
    }
    // 259 characters fill the buffer: no room for a backslash.
    WCHAR full[260] = {};
    std::fill_n(full, 259, u'a');
    EXPECT_EQ(PathAddBackslashW(full), nullptr);
    EXPECT_EQ(full[259], u'\0');
    EXPECT_EQ(PathAddBackslashW(nullptr), nullptr);
}
