// `winroot reg` and `winroot ini` as reviewers use them: values go in by type and come back in the
// hive's own notation, keys are removed with everything below them, INI files are read and written
// by Windows path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/test_root.h"
#include "run_program.h"

namespace {

using ps::fs::test::Outcome;
using ps::fs::test::run;

// Drives the winroot program's registry and INI commands through this helper, which puts the
// program path in front of the arguments. Every command runs as a separate process, so a value
// that can be read back must have been stored outside the process that set it. The tests therefore
// depend on the order of their commands: set, then read, then delete and look again. Exit code 0
// means success, 1 goes with an error name on standard output, and 2 is expected for a value that
// can't be parsed.
Outcome winroot(std::vector<std::string> args)
{
    args.insert(args.begin(), WINROOT_PROGRAM);
    return run(args);
}

TEST(WinrootReg, SetsGetsEnumeratesAndDeletesByType)
{
    ps::fs::ScopedTestRoot root;
    const std::vector<std::vector<std::string>> sets = {
        {"reg", "set", "HKCU\\Software\\X", "Name", "REG_DWORD", "5"},
        {"reg", "set", "HKCU\\Software\\X", "", "REG_SZ", "C:\\Program Files"},
        {"reg", "set", "HKCU\\Software\\X", "Hosts", "REG_MULTI_SZ", "a", "b c"},
        {"reg", "set", "HKEY_CURRENT_USER\\Software\\X\\Standard TCP/IP Port", "Raw", "REG_BINARY", "01,ff"},
        {"reg", "set", "HKCU\\Software\\X", "Big", "REG_QWORD", "0x100000000"},
    };
    for (const auto& args : sets) EXPECT_EQ(winroot(args).exitCode, 0) << args[3];

    // Lookups ignore case, yet the output shows the name as it was stored: NAME is answered with
    // "Name". Numbers are printed in hex at full width, so 5 becomes 00000005, and 0x100000000,
    // which needs 33 bits, fills 16 digits.
    const std::pair<std::vector<std::string>, std::string> gets[] = {
        {{"reg", "get", "hkcu\\software\\x", "NAME"}, "\"Name\"=dword:00000005\n"},
        {{"reg", "get", "HKCU\\Software\\X"}, "@=sz:\"C:\\Program Files\"\n"},
        {{"reg", "get", "HKCU\\Software\\X", "Hosts"}, "\"Hosts\"=multi_sz:\"a\",\"b c\"\n"},
        {{"reg", "get", "HKCU\\Software\\X", "Big"}, "\"Big\"=qword:0000000100000000\n"},
        {{"reg", "get", "HKCU\\Software\\X\\Standard TCP/IP Port", "Raw"}, "\"Raw\"=hex:01,ff\n"},
    };
    for (const auto& [args, expected] : gets) {
        Outcome r = winroot(args);
        EXPECT_EQ(r.exitCode, 0) << args.back();
        EXPECT_EQ(r.out, expected);
    }
    Outcome listed = winroot({"reg", "enum", "HKCU\\Software\\X"});
    // Subkeys are listed ahead of values, and the slash in this name is an ordinary character, as
    // only backslashes separate keys.
    EXPECT_EQ(listed.out.substr(0, listed.out.find('\n')), "[Standard TCP/IP Port]");

    EXPECT_EQ(winroot({"reg", "set", "HKCU\\Software\\X", "N", "REG_DWORD", "five"}).exitCode, 2);
    EXPECT_EQ(winroot({"reg", "del", "HKCU\\Software\\X"}).exitCode, 0);  // the key and all below it
    Outcome gone = winroot({"reg", "get", "HKCU\\Software\\X", "Name"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.out, "ERROR_FILE_NOT_FOUND\n");
}

TEST(WinrootIni, WritesAndReadsByWindowsPath)
{
    ps::fs::ScopedTestRoot root;
    const char* file = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\XyzCfg.ini";
    EXPECT_EQ(winroot({"ini", "set", file, "Debug", "DbgMode", "2"}).exitCode, 0);
    EXPECT_EQ(winroot({"ini", "set", file, "Debug", "DbgFile", "D:\\log.txt"}).exitCode, 0);
    // Path, section and key are all given in another case and must still find the entry.
    EXPECT_EQ(winroot({"ini", "get", "C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64\\3\\XYZCFG.INI", "DEBUG", "DBGMODE"}).out, "2\n");
    // Without a key name the command lists the section's keys, in the order they were written.
    EXPECT_EQ(winroot({"ini", "get", file, "Debug"}).out, "DbgMode\nDbgFile\n");
    EXPECT_EQ(winroot({"ini", "section", file, "Debug"}).out, "DbgMode=2\nDbgFile=D:\\log.txt\n");
    EXPECT_EQ(winroot({"ini", "set", file, "Debug", "DbgMode"}).exitCode, 0);  // no value: the key goes
    // The section still holds DbgFile, so this failure concerns the removed key alone.
    Outcome missing = winroot({"ini", "get", file, "Debug", "DbgMode"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "ERROR_FILE_NOT_FOUND\n");
    EXPECT_EQ(winroot({"ini", "set", "C:\\..\\x.ini", "S", "K", "V"}).out, "ERROR_ACCESS_DENIED\n");
}

}  // namespace
