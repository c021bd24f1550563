// System questions across the version setting, folder paths, the runtime check and the update-tool record.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/debug.h"
#include "base/text.h"
#include "registry/registry.h"
#include "setup/registry_text.h"
#include "setup/system_checks.h"
#include "setup_fixture.h"

using namespace ps::setup;
using setup_test::PackageRoot;

TEST(OsCode, TableAndStyleSwitchAcrossTheVersionSetting)
{
    struct Case {
        const char* setting;
        int code;
        const char16_t* style;
    };
    const Case cases[] = {
        {"5.1", 7, u"/XPSTYLE"},           {"5.1;server", 7, u"/XPSTYLE"},       {"5.2", 14, u"/XPSTYLE"},
        {"5.2;server", 8, u"/XPSTYLE"},    {"5.2;server;r2", 12, u"/XPSTYLE"},   {"6.0", 9, u"/W7STYLE"},
        {"6.0;server", 10, u"/W7STYLE"},   {"6.1", 11, u"/W7STYLE"},             {"6.1;server", 13, u"/W7STYLE"},
        {"6.2", 15, u"/W7STYLE"},          {"6.2;server", 16, u"/W7STYLE"},      {"6.3", 17, u"/W7STYLE"},
        {"6.3;server", 18, u"/W7STYLE"},   {"10.0", 19, u"/W7STYLE"},            {"10.0.22631", 19, u"/W7STYLE"},
        {"10.0;server", 20, u"/W7STYLE"},  {"5.0", 0, u"/W7STYLE"},              {"11.0", 0, u"/W7STYLE"},
    };
    for (const Case& c : cases) {
        ps::sysinfo::overrideVersion(ps::sysinfo::parseVersion(c.setting));
        // Starts at a value that is in no row, so a call that leaves the output untouched fails,
        // even in the rows that expect 0.
        int code = -1;
        // The log is emptied for each row; otherwise a line left by an earlier row with the same
        // code, as 5.1 and 5.1;server have, would satisfy the search below.
        ps::debug::clear();
        // The return value only tells whether an output pointer was given: it is 0 even for an
        // unknown version, which shows up as code 0 instead.
        EXPECT_EQ(GetOSVersion(&code), 0);
        EXPECT_EQ(code, c.code) << c.setting;
        EXPECT_EQ(GetStyleSwitch(), c.style) << c.setting;
        EXPECT_NE(ps::debug::contents().find(" ==== 返回：" + std::to_string(c.code) + " ,  OS PlatformID：2"),
                  std::string::npos);
    }
    ps::sysinfo::overrideVersion(ps::sysinfo::parseVersion("6.1"));
    EXPECT_FALSE(IsWindows8OrLater());
    ps::sysinfo::overrideVersion(ps::sysinfo::parseVersion("6.2"));
    EXPECT_TRUE(IsWindows8OrLater());
    // There is no fixture to undo the override, so it is lifted here; otherwise later tests in
    // this process would still run as 6.2.
    ps::sysinfo::overrideVersion(std::nullopt);
    EXPECT_EQ(GetOSVersion(nullptr), 1);
}

// The cut is made in place, with each '#' overwritten by a NUL, so one buffer turns into a run of
// terminated names.
TEST(TruncateAtHash, EveryHashEndsAName)
{
    WCHAR text[] = u"a#b#c";
    TruncateAtHash(text);
    // The length is given as 6 (five characters and the terminator) because a string built from
    // the pointer alone would stop after "a" and never show the second cut.
    EXPECT_EQ(std::u16string(text, 6), std::u16string(u"a\0b\0c\0", 6));
    WCHAR none[] = u"abc";
    TruncateAtHash(none);
    EXPECT_EQ(std::u16string(none), u"abc");
    // Nothing is asserted here: a null text passes if the call simply returns.
    TruncateAtHash(nullptr);
}

// The rows share one folder tree and depend on their order. C:\A exists beforehand, so the first
// row adds only B and C, and the third finds the whole path already there.
TEST_F(PackageRoot, CreateFolderPathCases)
{
    std::filesystem::create_directories(host(u"C:\\A"));
    struct Case {
        std::u16string_view path;
        std::vector<std::u16string_view> made;
    };
    const Case cases[] = {
        {u"C:\\A\\B\\C", {u"C:\\A\\B", u"C:\\A\\B\\C"}},
        {u"C:\\Cache", {u"C:\\Cache"}},
        {u"C:\\A\\B\\C", {u"C:\\A\\B\\C"}},            // exists: nothing to do
        {u"C:\\D\\\\E\\", {u"C:\\D", u"C:\\D\\E"}},    // a doubled backslash makes no extra level
        {u"C:\\\\F", {u"C:\\F"}},
    };
    for (const Case& c : cases) {
        CreateFolderPath(c.path);
        for (auto made : c.made) EXPECT_TRUE(std::filesystem::is_directory(host(made))) << ps::to_utf8(made);
    }
    // Only the levels of the paths above, and nothing beside them.
    size_t folders = 0;
    // The system folders are left out by path prefix, which drops their subfolders too. A row
    // added under C:\Windows, C:\Users or a name starting with C:\Program would therefore not be
    // counted.
    for (auto& entry : std::filesystem::recursive_directory_iterator(root.host() / "c"))
        if (entry.is_directory() && entry.path().string().find("/c/Windows") == std::string::npos &&
            entry.path().string().find("/c/Users") == std::string::npos &&
            entry.path().string().find("/c/Program") == std::string::npos)
            ++folders;
    EXPECT_EQ(folders, 7u);  // A, A\B, A\B\C, Cache, D, D\E, F
}

// The registry is filled step by step: no uninstall key, then only the x86 entry, then the x64
// one. The log is not cleared in between, so the two failures are told apart by their different
// messages.
TEST_F(PackageRoot, RuntimeCheckContainsTheBitnessName)
{
    EXPECT_FALSE(CheckVCRuntime());
    EXPECT_NE(ps::debug::contents().find("open uninstall key failed"), std::string::npos);
    ASSERT_TRUE(writeTextAt(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{9BE518E6}",
                            u"DisplayName", u"Microsoft Visual C++ 2008 Redistributable - x86 9.0.30729"));
    // The x86 runtime is listed now, but without an override the check looks for the x64 name, so
    // this entry does not count.
    EXPECT_FALSE(CheckVCRuntime());
    EXPECT_NE(ps::debug::contents().find("system not find vc2008 run env"), std::string::npos);
    ps::sysinfo::overrideNativeArchitecture(PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_TRUE(CheckVCRuntime());  // "contains": a version after the name
    // Back to the unforced architecture, under which the x86 entry alone was refused above, so the
    // next success has to come from the x64 entry.
    ps::sysinfo::overrideNativeArchitecture(std::nullopt);
    ASSERT_TRUE(writeTextAt(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{5FCE6D76}",
                            u"DisplayName", u"Microsoft Visual C++ 2008 Redistributable - x64 9.0.30729.6161"));
    EXPECT_TRUE(CheckVCRuntime());
    EXPECT_NE(ps::debug::contents().find("system have install vc2008 run env"), std::string::npos);
}

// The installer runs as its own process and is not waited for: its report (echoargs standing in for the
// runtime's installer) arrives through a pipe given to it as its debug mirror, read until it ends.
TEST_F(PackageRoot, RuntimeInstallerStartedQuietFromThePackage)
{
    struct Case {
        std::optional<WORD> architecture;
        const char16_t* program;
    };
    for (const Case& c : {Case{std::nullopt, u"vcredist_x64.exe"}, Case{PROCESSOR_ARCHITECTURE_INTEL, u"vcredist_x86.exe"}}) {
        ps::sysinfo::overrideNativeArchitecture(c.architecture);
        std::u16string program = std::u16string(u"D:\\pkg\\Setup\\VC_redist\\") + c.program;
        std::filesystem::copy_file(ECHOARGS_PATH, host(program), std::filesystem::copy_options::overwrite_existing);
        // Placed beside the test root and named after it, so the pipe stays out of the emulated
        // drives and tests with different roots do not share one.
        std::filesystem::path pipe = root.host().parent_path() / (root.host().filename().string() + ".vc");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        // Opening a FIFO for reading normally blocks until a writer appears, and the writer is
        // started only later; O_NONBLOCK avoids that wait. O_CLOEXEC keeps the reading end out of
        // the installer process.
        int report = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(report, 0);
        ps::debug::clear();  // this process's sink is made before the mirror setting is given
        ::setenv("PRINTSUITE_DEBUG_OUT", pipe.c_str(), 1);
        InstallVCRuntime();
        ::unsetenv("PRINTSUITE_DEBUG_OUT");
        // An exact match: this process logs only the start of the call, and what the installer
        // writes goes to the pipe.
        EXPECT_EQ(ps::debug::contents(), "开始调用VCInstall");

        std::string text;
        for (;;) {
            pollfd ready{report, POLLIN, 0};
            // Waits up to 30 seconds for each piece. On a timeout or an error the loop ends with
            // whatever has arrived, and the checks below then fail and print that text.
            if (::poll(&ready, 1, 30'000) <= 0) break;
            char buffer[4096];
            ssize_t n = ::read(report, buffer, sizeof buffer);
            if (n <= 0) break;  // the installer has ended
            text.append(buffer, static_cast<size_t>(n));
        }
        ::close(report);
        // The second row uses the same pipe name, and mkfifo fails on a path that exists.
        std::filesystem::remove(pipe);
        // The program path is quoted and the switch stands outside the quotes. The folder is
        // spelled SETUP here although the file was copied under Setup, so starting it relies on
        // lookup that ignores case.
        EXPECT_NE(text.find("cmdline=\"D:\\pkg\\SETUP\\VC_redist\\" + ps::to_utf8(c.program) + "\" /q\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("argv=/q\n"), std::string::npos) << text;
    }
}

// Each model has its own key under Software\RevTrack, so deleting one model's record must leave
// the other's in place.
TEST_F(PackageRoot, UpdateToolRecordPerModel)
{
    WriteUpdateToolVersion(u"VEXO KRM7300ADN");
    WriteUpdateToolVersion(u"VEXO KRM7300DW");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\RevTrack\\VEXO KRM7300DW", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // A null data pointer asks for the type and the byte count only. Seven characters of two bytes
    // each give the 14 checked below.
    ASSERT_EQ(RegQueryValueExW(key, u"CurrentVersion", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 14u);  // "2.4.1.7" without a terminator
    RegCloseKey(key);
    EXPECT_EQ(DeleteUpdateToolKey(u"VEXO KRM7300DW"), 0);
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\RevTrack\\VEXO KRM7300DW", 0, KEY_READ, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\RevTrack\\VEXO KRM7300ADN", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    // With an empty DrvPackageVer in the loaded configuration there is no version to record, and
    // the write must then create no key at all.
    ASSERT_TRUE(loadSetupCfgBytes("<SERTUP_INFO><DrvPackageVer></DrvPackageVer></SERTUP_INFO>"));
    WriteUpdateToolVersion(u"Other");
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\RevTrack\\Other", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\RevTrack\\VEXO KRM7300ADN");
    // RegDeleteKeyW refuses a key that still has subkeys, so the remaining model's key is removed
    // first. With the parent gone as well, the delete below reports 3 instead of 0.
    RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\RevTrack");
    EXPECT_EQ(DeleteUpdateToolKey(u"VEXO KRM7300ADN"), 3);
}

// Works on the package files the fixture lays out. Removing the INF after a successful check shows
// that the answer follows the disk and is not kept from the first call.
TEST_F(PackageRoot, PackageInfsPresent)
{
    EXPECT_TRUE(IsPrinterInfPresent());
    EXPECT_TRUE(IsScannerInfPresent(u"VEXO KRM7300DW"));
    EXPECT_FALSE(IsScannerInfPresent(u"VEXO KRM7300ADN"));  // no scanner INF for that model
    std::filesystem::remove(host(u"D:\\pkg\\Driver\\x64\\krm7300.inf"));
    EXPECT_FALSE(IsPrinterInfPresent());
}
