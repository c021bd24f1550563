// The path layer: Windows names map into the root, case-insensitively, and never leave it.
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.h"
#include "base/text.h"
#include "fs/paths.h"
#include "fs/test_root.h"

namespace stdfs = std::filesystem;

namespace {

// Checks the translation between Windows names and host paths in both directions. Names are first
// normalised as text, against the current directory where they are relative, and then matched
// component by component with what is on disk, following symbolic links as long as they stay
// within the drive folders. The tests lay out files and links directly on the host with drive()
// and touch(), then ask toHostPath(), fullWindowsPath() or toWindowsPath() about them. A refusal
// yields an empty result plus an error code.
class PathLayer : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root;

    stdfs::path drive(char letter) const { return root.host() / std::string(1, letter); }

    // Creates the missing parent folders as well, so a test can name a deep path in one call.
    static void touch(const stdfs::path& p)
    {
        stdfs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
};

struct Refusal {
    const char16_t* name;
    DWORD error;
};

// The error is reported twice, through the out parameter and as the thread's last error. Both are
// zeroed before each name, so a code left from the previous case can't pass for this one.
TEST_F(PathLayer, RefusesNamesThatLeaveTheRootOrAreMalformed)
{
    const Refusal cases[] = {
        {u"C:\\..\\..\\etc\\passwd", ERROR_ACCESS_DENIED},
        {u"..\\..\\..\\x", ERROR_ACCESS_DENIED},          // relative, from C:\ .
        {u"C:..\\x", ERROR_ACCESS_DENIED},                // drive-relative
        {u"C:\\Windows\\..\\..", ERROR_ACCESS_DENIED},
        {u"\\\\server\\share\\x", ERROR_ACCESS_DENIED},
        {u"//server/share/x", ERROR_ACCESS_DENIED},
        {u"\\\\.\\COM1", ERROR_ACCESS_DENIED},
        {u"\\\\?\\UNC\\server\\share", ERROR_ACCESS_DENIED},
        {u"C:\\a*b.txt", ERROR_INVALID_NAME},
        {u"C:\\a.txt:stream", ERROR_INVALID_NAME},
        {u"C:\\a\x01.txt", ERROR_INVALID_NAME},
        {u"", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ps::to_utf8(c.name));
        DWORD error = 0;
        SetLastError(0);
        EXPECT_FALSE(ps::fs::toHostPath(c.name, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(PathLayer, NormalisesWindowsFormsTextually)
{
    ps::fs::setCurrentDirectory(u"C:\\Work\\Dir");
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"c:/a/b/../c", u"C:\\a\\c"},
        {u"C:\\a\\.\\b\\", u"C:\\a\\b\\"},
        {u"\\x\\y", u"C:\\x\\y"},
        {u"rel\\f.txt", u"C:\\Work\\Dir\\rel\\f.txt"},
        {u"..\\up", u"C:\\Work\\up"},
        {u"C:rel", u"C:\\Work\\Dir\\rel"},
        {u"D:rel", u"D:\\rel"},
        {u"\\\\?\\d:\\long\\name", u"D:\\long\\name"},
        {u".", u"C:\\Work\\Dir"},
        {u"C:\\", u"C:\\"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(ps::to_utf8(in));
        auto full = ps::fs::fullWindowsPath(in);
        ASSERT_TRUE(full);
        // Both sides are turned into UTF-8 so that a mismatch prints as readable text.
        EXPECT_EQ(ps::to_utf8(*full), ps::to_utf8(out));
    }
}

TEST_F(PathLayer, UpperCasedNameFindsTheFileWrittenInMixedCase)
{
    stdfs::path file = drive('c') / "Windows/System32/spool/drivers/x64/3/XyzCfg.ini";
    touch(file);
    auto host = ps::fs::toHostPath(u"C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64\\3\\XYZCFG.INI");
    ASSERT_TRUE(host);
    // The answer must carry the spelling found on disk, since a case-sensitive host file system
    // would not open the upper-case one.
    EXPECT_EQ(*host, file);
}

TEST_F(PathLayer, ExactCaseWinsAmongCaseVariantsAndNewNamesKeepTheirCase)
{
    touch(drive('c') / "data/a.txt");
    touch(drive('c') / "data/A.TXT");
    EXPECT_EQ(*ps::fs::toHostPath(u"C:\\DATA\\A.TXT"), drive('c') / "data/A.TXT");
    EXPECT_EQ(*ps::fs::toHostPath(u"C:\\data\\a.txt"), drive('c') / "data/a.txt");
    // "A.txt" matches neither file exactly, so the first in byte order is taken: 'A' is 0x41 and
    // 'a' is 0x61, which puts A.TXT ahead.
    EXPECT_EQ(*ps::fs::toHostPath(u"C:\\Data\\A.txt"), drive('c') / "data/A.TXT");  // stable: byte order
    // The existing folder takes its on-disk spelling, DATA becoming data, while the components
    // that don't exist yet keep the caller's.
    EXPECT_EQ(*ps::fs::toHostPath(u"C:\\DATA\\New Folder\\Report.TXT"), drive('c') / "data/New Folder/Report.TXT");
}

TEST_F(PathLayer, SymbolicLinkLeadingOutsideIsRefusedWithoutLookingThere)
{
    stdfs::create_directories(drive('c') / "links");
    stdfs::create_directory_symlink("/etc", drive('c') / "links/etc");
    // Counted from c/links, the four steps up pass c, the root and the root's parent, so the
    // target lies outside.
    stdfs::create_symlink("../../../../outside", drive('c') / "links/up");
    stdfs::create_symlink("/nonexistent/dangling", drive('c') / "links/dangling");
    // This target is inside the host root but not in a drive folder, and that is enough for a
    // refusal.
    stdfs::create_symlink(root.host() / "system", drive('c') / "links/system");
    for (const char16_t* name : {u"C:\\links\\etc\\passwd", u"C:\\LINKS\\UP\\x", u"C:\\links\\dangling",
                                 u"C:\\links\\system\\registry"}) {
        SCOPED_TRACE(ps::to_utf8(name));
        DWORD error = 0;
        EXPECT_FALSE(ps::fs::toHostPath(name, &error));
        EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    }
}

TEST_F(PathLayer, SymbolicLinkInsideTheDrivesIsFollowed)
{
    touch(drive('d') / "Logs/today.log");
    stdfs::create_directories(drive('c') / "links");
    stdfs::create_directory_symlink(drive('d') / "Logs", drive('c') / "links/logs");
    // A relative target is resolved from the folder holding the link: two steps up from c/links
    // reach the root, then d/Logs/today.log. Matching after a link still ignores case, so
    // Today.log finds today.log.
    stdfs::create_symlink("../../d/Logs/today.log", drive('c') / "links/today");
    EXPECT_EQ(*ps::fs::toHostPath(u"C:\\Links\\LOGS\\Today.log"), drive('d') / "Logs/today.log");
    EXPECT_EQ(*ps::fs::toHostPath(u"C:\\links\\today"), drive('d') / "Logs/today.log");
}

// The two links point at each other, so resolution has to give up with an error instead of
// following them forever.
TEST_F(PathLayer, SymbolicLinkLoopIsRefused)
{
    stdfs::create_symlink("b", drive('c') / "a");
    stdfs::create_symlink("a", drive('c') / "b");
    DWORD error = 0;
    EXPECT_FALSE(ps::fs::toHostPath(u"C:\\a\\x", &error));
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
}

TEST_F(PathLayer, WindowsFormOfHostPaths)
{
    EXPECT_EQ(ps::fs::toWindowsPath(drive('c') / "Program Files/T/echoargs.exe"), u"C:\\Program Files\\T\\echoargs.exe");
    EXPECT_EQ(ps::fs::toWindowsPath(drive('d')), u"D:\\");
    // Host paths outside the drive folders are shown under Z: with their full host path.
    EXPECT_EQ(ps::fs::toWindowsPath("/usr/lib/x.so"), u"Z:\\usr\\lib\\x.so");
    // The hidden system folder has no drive form: it gets the stand-in name, which maps elsewhere.
    std::u16string hidden = ps::fs::toWindowsPath(root.host() / "system/registry");
    EXPECT_EQ(hidden.substr(0, 3), u"Z:\\");
    // Translating the name back must not reach the hidden folder, or its Windows form would open a
    // way into it.
    EXPECT_NE(*ps::fs::toHostPath(hidden), root.host() / "system/registry");
}

TEST_F(PathLayer, RootHoldsTheWindowsPlacesAndIsPrivate)
{
    for (const char* place : {"c/Windows/System32/spool/drivers/x64/3", "c/Program Files", "c/Program Files (x86)",
                              "c/ProgramData", "c/Users/Public/Desktop", "d"})
        EXPECT_TRUE(stdfs::is_directory(drive('c').parent_path() / place)) << place;
    // The profile folder is named after userName(), so the expected path is built from the same
    // source.
    stdfs::path profile = drive('c') / "Users" / ps::to_utf8(ps::fs::userName());
    EXPECT_TRUE(stdfs::is_directory(profile / "AppData/Local/Temp"));
    EXPECT_TRUE(stdfs::is_directory(profile / "AppData/Roaming"));
    EXPECT_TRUE(stdfs::is_directory(profile / "Desktop"));
    EXPECT_EQ(ps::fs::systemDir("registry"), root.host() / "system/registry");
}

}  // namespace
