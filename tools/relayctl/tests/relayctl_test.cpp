// relayctl stage: the push-scan programs under their installed names in the model folder, beside the
// scanner library, and the family ini's keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fs/paths.h"
#include "fs/test_root.h"
#include "profile/profile.h"

namespace {

namespace fs = std::filesystem;

class RelayCtl : public ::testing::Test {
protected:
    // Runs the tool through the shell, which splits the arguments at blanks, with the test's own
    // root in its environment. The result is the tool's exit status; its output is thrown away.
    int relayctl(const std::string& arguments)
    {
        std::string command = "PRINTSUITE_ROOT=" + root.host().string() + " " + RELAYCTL_PATH + " " + arguments + " >/dev/null 2>&1";
        return WEXITSTATUS(std::system(command.c_str()));
    }
    // A path that cannot be mapped becomes an empty path, which does not exist.
    bool exists(const std::u16string& path) { return fs::exists(ps::fs::toHostPath(path).value_or(fs::path())); }
    // The default is empty, so a missing key and an empty one look the same.
    std::u16string ini(const char16_t* section, const char16_t* key, const char16_t* file)
    {
        WCHAR value[260] = {};
        GetPrivateProfileStringW(section, key, u"", value, 260, file);
        return value;
    }

    ps::fs::ScopedTestRoot root;
};

TEST_F(RelayCtl, StagesTheProgramsUnderTheirInstalledNames)
{
    // No prefix or model is given here, so the names checked below come from the defaults, "TST"
    // and "model1".
    ASSERT_EQ(relayctl("--ini LLD/vid=61664 stage --recorder"), 0);
    for (const char16_t* name : {u"TSTRelayWatch.exe", u"TSTReg64.exe", u"TSTScanRelay.exe", u"TSTlldx64.dll.so"})
        EXPECT_TRUE(exists(std::u16string(u"C:\\Windows\\twain_32\\VEXO\\model1\\") + name));
    EXPECT_EQ(ini(u"TWAIN", u"File Prefix", u"C:\\Windows\\TST.ini"), u"TST");
    EXPECT_EQ(ini(u"ScanRelay", u"Push1", u"C:\\Windows\\TST.ini"), u"model1");
    EXPECT_EQ(ini(u"LLD", u"vid", u"C:\\Windows\\TST.ini"), u"61664");

    // A model folder named as the prefix needs no "Push1".
    ASSERT_EQ(relayctl("--prefix ABC --model ABC stage"), 0);
    EXPECT_TRUE(exists(u"C:\\Windows\\twain_32\\VEXO\\ABC\\ABCRelayWatch.exe"));
    EXPECT_EQ(ini(u"ScanRelay", u"Push1", u"C:\\Windows\\ABC.ini"), u"");

    EXPECT_EQ(relayctl("stage --bogus"), 2);
    // "--recorder" is accepted only after "stage", so this order is a usage error. The next case
    // passes the argument parser and fails in the staging itself, hence 1 and not 2.
    EXPECT_EQ(relayctl("--recorder stage"), 2);
    EXPECT_EQ(relayctl("--ini nokey stage"), 1);
}

}  // namespace
