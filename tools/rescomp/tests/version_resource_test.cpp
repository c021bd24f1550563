// Version resources: rescomp's version statement gives the resource compilers' exact layout, and the
// version calls read a module's version back by the loader rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "base/text.h"
#include "fs/test_root.h"
#include "module/resource_pack.h"
#include "module/resources.h"
#include "module/version.h"
#include "script_compiler.h"

namespace {

// Checks a version resource from both ends. One small script is compiled and its bytes are
// compared with what windres makes of the equivalent .rc text; then the same script is packed into
// a module file, and the three version calls must find it, copy it and answer queries on it. Both
// tests go through compiled(), so a change to kScript shifts every expected size, length and
// number below. kScript and kRcScript must describe the same version, since the comparison is byte
// for byte.
constexpr const char* kScript =
    "language 0x0407\n"
    "version 1 fileversion=10,0,45,2 productversion=10,1,0,7\n"
    "value \"FileDescription\" \"Shockwave Flash\"\n"
    "value \"ProductVersion\" \"10,1,0,7\"\n"
    "end\n";

// The same version as the platform's resource compilers take it.
constexpr const char* kRcScript =
    "LANGUAGE 7, 1\n"
    "1 VERSIONINFO\n"
    "FILEVERSION 10,0,45,2\nPRODUCTVERSION 10,1,0,7\nFILEFLAGSMASK 0x3F\nFILEFLAGS 0\nFILEOS 0x40004\nFILETYPE 2\nFILESUBTYPE 0\n"
    "BEGIN\n"
    "  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040704b0\"\n    BEGIN\n"
    "      VALUE \"FileDescription\", \"Shockwave Flash\"\n"
    "      VALUE \"ProductVersion\", \"10,1,0,7\"\n"
    "    END\n  END\n"
    "  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x407, 1200\n  END\n"
    "END\n";

// Binary mode keeps the .res bytes as they are; a path that cannot be opened gives an empty
// string, which the caller's readPack check then has to catch.
std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string versionData(const std::vector<ps::module::PackEntry>& entries)
{
    // Type 16 is RT_VERSION. The empty type name is tested as well, so a type given by name is not
    // taken for a numbered one. With no match the result is empty, which is why the caller asserts
    // that the expected bytes are not.
    for (const auto& e : entries)
        if (e.type.name.empty() && e.type.ordinal == 16 && e.name.ordinal == 1) return e.data;
    return {};
}

std::vector<ps::module::PackEntry> compiled(const char* script)
{
    std::string error;
    // The file callback refuses each request, so a script passed here has to be complete in
    // itself.
    auto none = [](const std::filesystem::path&, std::string&) { return false; };
    auto entries = ps::rescomp::compileScript(script, "v.rsc", ".", none, error);
    EXPECT_TRUE(entries) << error;
    // EXPECT_TRUE does not stop the test, so a failed compile goes on with an empty list instead
    // of reading an absent value.
    return entries.value_or(std::vector<ps::module::PackEntry>{});
}

}  // namespace

TEST(VersionResource, VersionStatementGivesTheResourceCompilersBytes)
{
    // A machine without the cross compiler skips the comparison rather than failing it.
    if (std::system("command -v x86_64-w64-mingw32-windres > /dev/null") != 0) GTEST_SKIP() << "windres is not installed";
    ps::fs::ScopedTestRoot root;
    auto rc = root.host() / "v.rc", res = root.host() / "v.res";
    // The temporary stream closes at the end of the statement, so the script is fully on disk
    // before windres opens it.
    std::ofstream(rc) << kRcScript;
    std::string command = "x86_64-w64-mingw32-windres -i " + rc.string() + " -O res -o " + res.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string why;
    auto theirs = ps::module::readPack(fileBytes(res), &why);
    ASSERT_TRUE(theirs) << why;
    std::string expected = versionData(*theirs);
    // Without this, two missing version entries would compare equal and the test would pass on
    // nothing.
    ASSERT_FALSE(expected.empty());
    auto ours = compiled(kScript);
    EXPECT_EQ(versionData(ours), expected);
    // LANGUAGE 7, 1 in the .rc text is the same identifier: sublanguage 1 shifted left by 10, plus
    // 7, is 0x0407.
    EXPECT_EQ(ours.at(0).language, 0x0407);
}

TEST(VersionResource, TheVersionCallsReadAModulesVersionBack)
{
    ps::fs::ScopedTestRoot root;
    // The host file carries an extra .so and sits under c, while the calls ask for C:\Flash10.ocx
    // in differing case, so the lookup's name mapping is tested too.
    std::ofstream(root.host() / "c" / "Flash10.ocx.so", std::ios::binary) << ps::module::writePack(compiled(kScript));
    std::ofstream(root.host() / "c" / "NoVersion.dll.so", std::ios::binary)
        << ps::module::writePack(compiled("string 1 \"no version here\""));

    // Starts nonzero so that the zero expected below proves the call wrote it.
    DWORD handle = 7;
    DWORD size = GetFileVersionInfoSizeW(u"c:\\FLASH10.OCX", &handle);
    EXPECT_EQ(handle, 0u);
    // 0x15C is 348 bytes: 92 for the root header with its fixed info, 188 for StringFileInfo with
    // its table and two strings, 68 for VarFileInfo with the translation.
    ASSERT_EQ(size, 0x15Cu) << GetLastError();
    std::vector<char> block(size);
    SetLastError(0);
    // One byte too few must be refused outright, not answered with a truncated block.
    EXPECT_FALSE(GetFileVersionInfoW(u"C:\\Flash10.ocx", 0, size - 1, block.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Flash10.ocx", 0, size, block.data()));

    struct Case {
        const char16_t* path;
        UINT length;            // 0: the query fails
        std::u16string text;    // for text values
    };
    // Lengths of text values count characters with the terminator, so "10,1,0,7" gives 9; binary
    // values count bytes, 52 for the fixed info and 4 for one translation. The other rows cover
    // case-blind keys, a path without its leading backslash, an absent language table, an absent
    // string and a path that goes on past a value.
    const Case cases[] = {
        {u"\\", 52, {}},
        {u"\\VarFileInfo\\Translation", 4, {}},
        {u"\\StringFileInfo\\040704b0\\ProductVersion", 9, u"10,1,0,7"},
        {u"\\stringfileinfo\\040704B0\\FILEDESCRIPTION", 16, u"Shockwave Flash"},
        {u"StringFileInfo\\040704b0\\ProductVersion", 9, u"10,1,0,7"},
        {u"\\StringFileInfo\\040904b0\\ProductVersion", 0, {}},
        {u"\\StringFileInfo\\040704b0\\CompanyName", 0, {}},
        {u"\\VarFileInfo\\Translation\\More", 0, {}},
    };
    for (const Case& c : cases) {
        LPVOID value = nullptr;
        // 99 matches no row, so a length left unwritten shows up as a failure.
        UINT length = 99;
        SetLastError(0);
        BOOL ok = VerQueryValueW(block.data(), c.path, &value, &length);
        if (c.length == 0) {
            EXPECT_FALSE(ok) << ps::to_utf8(c.path);
            EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND) << ps::to_utf8(c.path);
            continue;
        }
        ASSERT_TRUE(ok) << ps::to_utf8(c.path) << " " << GetLastError();
        EXPECT_EQ(length, c.length) << ps::to_utf8(c.path);
        if (!c.text.empty()) {
            EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), c.text);
        }
    }

    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    const char* fixed = static_cast<const char*>(value);
    EXPECT_EQ(ps::le32(fixed + offsetof(VS_FIXEDFILEINFO, dwSignature)), VS_FFI_SIGNATURE);
    // Each half packs two parts, the first in the high word: 10,0 gives 0x000A0000, and 45,2 gives
    // 0x002D0002 in the low half.
    EXPECT_EQ(ps::le32(fixed + offsetof(VS_FIXEDFILEINFO, dwFileVersionMS)), 0x000A0000u);
    EXPECT_EQ(ps::le32(fixed + offsetof(VS_FIXEDFILEINFO, dwFileVersionLS)), 0x002D0002u);
    EXPECT_EQ(ps::le32(fixed + offsetof(VS_FIXEDFILEINFO, dwProductVersionMS)), 0x000A0001u);
    EXPECT_EQ(ps::le32(fixed + offsetof(VS_FIXEDFILEINFO, dwFileType)), VFT_DLL);
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    EXPECT_EQ(ps::le32(value), 0x04B00407u);  // language, then code page

    struct Failure {
        const char16_t* file;
        DWORD error;
    };
    // An absent module and a module without a version resource must give different errors, and the
    // size call and the read call must agree on which.
    for (const Failure& f : {Failure{u"C:\\Missing.ocx", ERROR_MOD_NOT_FOUND},
                             Failure{u"C:\\NoVersion.dll", ERROR_RESOURCE_TYPE_NOT_FOUND}}) {
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(f.file, &handle), 0u);
        EXPECT_EQ(GetLastError(), f.error) << ps::to_utf8(f.file);
        // Cleared again so that the error left by the size call cannot pass for this call's own.
        SetLastError(0);
        EXPECT_FALSE(GetFileVersionInfoW(f.file, 0, size, block.data()));
        EXPECT_EQ(GetLastError(), f.error) << ps::to_utf8(f.file);
    }
}
