// The status file: its path, the retrying writer and the compare-before-write rule, read back by the
// outside INI readers crudini and Python's configparser.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/text.h"
#include "common/status_file.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "profile/profile.h"

namespace statusfile {
namespace {

// Runs a command and returns what it printed (its exit code in `status`).
std::string run(const std::string& command, int& status)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char chunk[256];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, p)) out.append(chunk, n);
    status = ::pclose(p);
    return out;
}

class StatusFile : public ::testing::Test {
protected:
    void TearDown() override { SetProfileWriterForTest(nullptr); }
    std::string hostPath() const { return ps::fs::toHostPath(paths.file)->string(); }
    std::u16string read(std::u16string_view section, std::u16string_view key)
    {
        return ReadStatusText(paths.file, section, key, u"<none>", 63);
    }

    ps::fs::ScopedTestRoot root;
    StatusPaths paths = BuildStatusPaths();
};

TEST_F(StatusFile, PathIsBuiltUnderApplicationDataWithItsFolders)
{
    ASSERT_FALSE(paths.file.empty());
    EXPECT_TRUE(paths.file.ends_with(u"\\VEXO\\krm7300\\StatusWatch.dat"));
    EXPECT_EQ(paths.file, paths.folder + u"\\StatusWatch.dat");
    EXPECT_NE(GetFileAttributesW(paths.folder.c_str()), INVALID_FILE_ATTRIBUTES);
    // The readers' spelling names the same file.
    WriteStatusKey(paths.file, u"Q1", key::Filename, u"dev.bin");
    WCHAR name[64] = {};
    GetPrivateProfileStringW(u"Q1", key::Filename, u"", name, 64, ReaderStatusFilePath().c_str());
    EXPECT_EQ(ps::wview(name), u"dev.bin");
}

TEST_F(StatusFile, SectionsReadBackWithOutsideReaders)
{
    WriteStatusKey(paths.file, u"Q1", key::Status, u"240");
    WriteStatusKey(paths.file, u"My Printer 2", key::Cartridge, u"5-3");
    WriteStatusKey(paths.file, u"My Printer 2", key::Crc, u"-2");
    int status = 0;
    EXPECT_EQ(run("crudini --get '" + hostPath() + "' Q1 Status", status), "240\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run("crudini --get '" + hostPath() + "' 'My Printer 2' Cartridge", status), "5-3\n");
    std::string script = "import configparser,sys\nc=configparser.ConfigParser()\nc.optionxform=str\n"
                         "c.read(sys.argv[1])\nprint(c[\"My Printer 2\"][\"CrC\"], c[\"Q1\"][\"Status\"])\n";
    EXPECT_EQ(run("python3 -c '" + script + "' '" + hostPath() + "'", status), "-2 240\n");
    EXPECT_EQ(status, 0);
}

TEST_F(StatusFile, CompareBeforeWriteComparesTextsAndNumbers)
{
    // Texts: equal text is not written again; a stored longer text is a difference.
    EXPECT_TRUE(WriteStatusKeyIfChanged(paths.file, u"Q1", key::TonerStatus, u"0-0-0-1", kDefaultTonerStatus));
    EXPECT_FALSE(WriteStatusKeyIfChanged(paths.file, u"Q1", key::TonerStatus, u"0-0-0-1", kDefaultTonerStatus));
    EXPECT_TRUE(WriteStatusKeyIfChanged(paths.file, u"Q1", key::TonerStatus, u"0-0-0-", kDefaultTonerStatus));
    // The default counts as the stored value of a missing key.
    EXPECT_FALSE(WriteStatusKeyIfChanged(paths.file, u"Q1", key::Cartridge, u"0-0", kDefaultCartridge));
    EXPECT_EQ(read(u"Q1", key::Cartridge), u"<none>");
    // Numbers: "007" and 7 are one number.
    WriteStatusKey(paths.file, u"Q1", key::FatalError, u"007");
    EXPECT_FALSE(WriteStatusNumberIfChanged(paths.file, u"Q1", key::FatalError, 7, 0));
    EXPECT_TRUE(WriteStatusNumberIfChanged(paths.file, u"Q1", key::FatalError, -7, 0));
    EXPECT_EQ(read(u"Q1", key::FatalError), u"-7");
}

TEST_F(StatusFile, ReadOnlyFileIsMadeWritableAndKeepsItsKeys)
{
    WriteStatusKey(paths.file, u"Q1", key::ShowDlgAgain, u"1");
    WriteStatusKey(paths.file, u"My Printer 2", key::Status, u"4");
    ASSERT_TRUE(SetFileAttributesW(paths.file.c_str(), FILE_ATTRIBUTE_READONLY));
    WriteStatusKey(paths.file, u"Q1", key::Status, u"126");
    EXPECT_EQ(read(u"Q1", key::Status), u"126");
    EXPECT_EQ(read(u"Q1", key::ShowDlgAgain), u"1");
    EXPECT_EQ(read(u"My Printer 2", key::Status), u"4");
}

TEST_F(StatusFile, FileThatStillRefusesIsDeletedAndWrittenAnew)
{
    WriteStatusKey(paths.file, u"Q1", key::ShowDlgAgain, u"1");
    // Five tries and the try after making the file writable fail; the seventh is the fresh file's.
    auto calls = std::make_shared<int>(0);
    SetProfileWriterForTest([calls](LPCWSTR s, LPCWSTR k, LPCWSTR v, LPCWSTR f) -> BOOL {
        if (++*calls <= 6) return FALSE;
        return WritePrivateProfileStringW(s, k, v, f);
    });
    WriteStatusKey(paths.file, u"Q1", key::Status, u"126");
    EXPECT_EQ(*calls, 7);
    EXPECT_EQ(read(u"Q1", key::Status), u"126");
    EXPECT_EQ(read(u"Q1", key::ShowDlgAgain), u"<none>");
}

}  // namespace
}  // namespace statusfile
