// The loader: the Windows name rule, DllMain, own exports only, ordinals, reference counts, built-ins.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "module/library.h"
#include "process/process.h"

namespace {

// Gives each test both test modules in C:\Program Files\T and an empty debug record. The modules'
// DllMain functions write to that record, so tests compare its whole text to prove which calls
// were made and in what order.
class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage(u"C:\\Program Files\\T", TEST_RDR_PATH);
        stage(u"C:\\Program Files\\T", TEST_FAILINIT_PATH);
        // Text left by an earlier test in the same process would break the exact comparisons.
        ps::debug::clear();
    }

    // The copy keeps the built file's own name and spelling. A failed ASSERT here leaves only this
    // function, so the calling test still runs on.
    static void stage(std::u16string_view folder, const std::filesystem::path& built)
    {
        auto host = ps::fs::toHostPath(folder);
        ASSERT_TRUE(host);
        std::filesystem::create_directories(*host);
        std::filesystem::copy_file(built, *host / built.filename(), std::filesystem::copy_options::overwrite_existing);
    }

    // Constructed before SetUp runs, so the root is in place when the modules are staged, and it
    // lasts until the test body is over.
    ps::fs::ScopedTestRoot root_;
};

using AnswerFunction = int (*)();

}  // namespace

// Two loads are matched by two frees, and the debug record shows that only the first load attaches
// and only the last free detaches.
TEST_F(Loader, UpperCaseNameFindsTheModuleAndDllMainSeesAttachThenDetach)
{
    HMODULE module = LoadLibraryW(u"C:\\PROGRAM FILES\\T\\TESTRDR.DLL");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(ps::debug::contents(), "TESTrdr: attach\n");
    auto answer = reinterpret_cast<AnswerFunction>(GetProcAddress(module, "TestRdrAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // Ordinal 1 comes from the module's PsOrdinalExports table, which maps it to the same
    // function.
    EXPECT_EQ(reinterpret_cast<AnswerFunction>(GetProcAddress(module, MAKEINTRESOURCEA(1))), answer);

    WCHAR path[MAX_PATH];
    // The 30 characters leave out the terminator. The path has the spelling of the file on disk,
    // not the upper case that was asked for.
    EXPECT_EQ(GetModuleFileNameW(module, path, MAX_PATH), 30u);
    EXPECT_EQ(std::u16string(path), u"C:\\Program Files\\T\\TESTrdr.dll");
    WCHAR small[8];
    SetLastError(0);
    // When the path is cut, the result is the buffer size, 8: seven characters and the terminator.
    EXPECT_EQ(GetModuleFileNameW(module, small, 8), 8u);
    EXPECT_EQ(std::u16string(small), u"C:\\Prog");
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // This lookup takes no reference, or the second FreeLibrary below would not detach.
    EXPECT_EQ(GetModuleHandleW(u"testrdr"), module);

    EXPECT_EQ(LoadLibraryW(u"C:\\Program Files\\T\\TESTrdr.dll"), module);  // a second reference
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(ps::debug::contents(), "TESTrdr: attach\n");
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(ps::debug::contents(), "TESTrdr: attach\nTESTrdr: detach\n");
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleW(u"TESTrdr.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// GetLastError and OutputDebugStringA can be reached in the process but are not the module's own.
// Ordinal 2 fails because its table lists only ordinal 1.
TEST_F(Loader, OnlyTheModulesOwnExportsAreFound)
{
    HMODULE module = LoadLibraryW(u"C:\\Program Files\\T\\TESTrdr.dll");
    ASSERT_NE(module, nullptr);
    // Defined by the platform library the module links, not by the module.
    for (LPCSTR name : {"OutputDebugStringA", "GetLastError", "Missing", MAKEINTRESOURCEA(2)}) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    }
    FreeLibrary(module);
}

// SetUp's copy in C:\Program Files\T exists as well, so the path check tells which one was loaded
// and that ".dll" was added to the name.
TEST_F(Loader, BareNameIsLookedForInSystem32)
{
    stage(u"C:\\Windows\\System32", TEST_RDR_PATH);
    HMODULE module = LoadLibraryA("testrdr");
    ASSERT_NE(module, nullptr) << GetLastError();
    WCHAR path[MAX_PATH];
    GetModuleFileNameW(module, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32\\TESTrdr.dll");
    FreeLibrary(module);
}

TEST_F(Loader, MissingModuleAndRefusedAttachFail)
{
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\Program Files\\T\\NoSuch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    SetLastError(0);
    // The ".." steps climb above the drive root towards a host library; the answer must be the
    // same as for an absent file.
    EXPECT_EQ(LoadLibraryW(u"C:\\..\\..\\lib\\x86_64-linux-gnu\\libc"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\Program Files\\T\\failinit.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    // A refused attach is still followed by a detach call. FailInit writes nothing on attach, so
    // this one line is the whole record.
    EXPECT_EQ(ps::debug::contents(), "FailInit: detach\n");
}

// The record is read after FreeLibrary, so it covers a stray detach as well as an attach.
TEST_F(Loader, DataFileLoadSkipsDllMain)
{
    HMODULE module = LoadLibraryExW(u"C:\\Program Files\\T\\TESTrdr.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    FreeLibrary(module);
    EXPECT_EQ(ps::debug::contents(), "");
}

TEST(BuiltinModules, AnswerFromTheirTablesWithoutTouchingTheDisk)
{
    const char* previous = std::getenv("PRINTSUITE_ROOT");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = previous ? previous : "";
    ::setenv("PRINTSUITE_ROOT", "/proc/no-root-here", 1);
    HMODULE kernel32 = LoadLibraryW(u"KERNEL32.DLL");
    HMODULE shell32 = LoadLibraryW(u"shell32");
    // Restored before the ASSERTs, since a failing one returns at once and would leave the changed
    // root to later tests. A variable that was unset is unset again, not made empty.
    if (previous)
        ::setenv("PRINTSUITE_ROOT", saved.c_str(), 1);
    else
        ::unsetenv("PRINTSUITE_ROOT");
    ASSERT_NE(kernel32, nullptr);
    ASSERT_NE(shell32, nullptr);
    EXPECT_EQ(GetProcAddress(kernel32, "GetLastError"), reinterpret_cast<FARPROC>(&GetLastError));
    EXPECT_NE(GetProcAddress(shell32, "SHGetSpecialFolderPathW"), nullptr);
    SetLastError(0);
    // GetLastError is found in kernel32 above but not here: each built-in answers only for its own
    // table.
    EXPECT_EQ(GetProcAddress(shell32, "GetLastError"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    WCHAR path[MAX_PATH];
    GetModuleFileNameW(shell32, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32\\shell32.dll");
    EXPECT_TRUE(FreeLibrary(kernel32));
    EXPECT_TRUE(FreeLibrary(shell32));
}

TEST_F(Loader, HiddenExportsAndTheChosenProgramPath)
{
    // PRINTSUITE_HIDE_EXPORTS makes named exports missing, in modules on disk and built-in ones.
    ::setenv("PRINTSUITE_HIDE_EXPORTS", "testrdr!TestRdrAnswer,kernel32.dll!IsWow64Process", 1);
    HMODULE module = LoadLibraryW(u"C:\\Program Files\\T\\TESTrdr.dll");
    ASSERT_NE(module, nullptr);
    HMODULE kernel32 = GetModuleHandleW(u"kernel32");
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "TestRdrAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(kernel32, "IsWow64Process"), nullptr);
    ::unsetenv("PRINTSUITE_HIDE_EXPORTS");
    // The same loaded module now finds the export, so the variable must take effect at each
    // lookup, not just at load time.
    EXPECT_NE(GetProcAddress(module, "TestRdrAnswer"), nullptr);
    auto isWow64 = reinterpret_cast<BOOL (*)(HANDLE, LPBOOL)>(GetProcAddress(kernel32, "IsWow64Process"));
    ASSERT_NE(isWow64, nullptr);
    // Starts as TRUE so that the FALSE below proves the call wrote it.
    BOOL wow64 = TRUE;
    EXPECT_TRUE(isWow64(nullptr, &wow64));
    EXPECT_FALSE(wow64);
    FreeLibrary(module);

    // A program that acts as one installed elsewhere finds its modules there.
    ps::process::setOwnProgramPath(u"C:\\Program Files\\T\\Installed.exe");
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    EXPECT_EQ(ps::wview(path), u"C:\\Program Files\\T\\Installed.exe");
    // In this test the module is staged only beside the chosen program path, not in System32. A
    // failure is only recorded, not fatal, so the path is still reset below.
    HMODULE beside = LoadLibraryW(u"TESTrdr");
    EXPECT_NE(beside, nullptr);
    if (beside) FreeLibrary(beside);
    ps::process::setOwnProgramPath(std::nullopt);
}
