// File handles: the five dispositions, I/O and the file pointer, read-only files, folders and stdio opens.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "fs/cfile.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/test_root.h"

namespace stdfs = std::filesystem;

namespace {

// Drives the file calls through Windows names and checks each result from two sides: the returned
// handle and last error, and the bytes or spelling that end up on the host disk. The helpers reach
// the disk with plain host streams, so they never depend on the calls under test. Most tests set
// the last error to a known value before a call, so that a code left by an earlier call cannot
// pass for the expected one. Handles are closed before the contents of a file are compared.
class FileHandles : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root;

    // Drive C: is the folder "c" under the test root. The relative path is used exactly as spelt,
    // with no case matching, which is what lets a test ask which spelling is on disk.
    stdfs::path host(const char* rel) const { return root.host() / "c" / rel; }
    // Reads in binary so that line ends compare byte for byte. A file that is missing also gives
    // an empty string, so a test that must tell the two apart checks for existence as well.
    std::string contents(const char* rel) const
    {
        std::ifstream in(host(rel), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The stream is a temporary, so it is closed and its bytes written out by the end of the
    // statement, before the next call opens the file. An existing file is replaced, but the parent
    // folder must already be there.
    void put(const char* rel, const std::string& bytes) const { std::ofstream(host(rel), std::ios::binary) << bytes; }
};

// One row of the disposition table. The last error is compared on success too, because for some
// dispositions it carries the answer to whether the file was there before.
struct DispositionCase {
    DWORD disposition;
    bool existsBefore;
    bool opens;
    DWORD lastError;
    const char* contentsAfter;  // null: the file does not exist afterwards
};

TEST_F(FileHandles, EachDispositionOnMissingAndExistingFiles)
{
    // CREATE_ALWAYS and OPEN_ALWAYS both succeed on an existing file and still leave
    // ERROR_ALREADY_EXISTS; only the contents tell them apart, "" against "old". An empty string
    // means the file exists with no bytes, while null means no file was made.
    const DispositionCase cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.existsBefore ? " existing" : " missing"));
        // Each row starts from no file at all, whatever the row before left; removing a missing
        // file is not an error here.
        stdfs::remove(host("f.bin"));
        if (c.existsBefore) put("f.bin", "old");
        // No row expects this value, so the rows with ERROR_SUCCESS prove that a successful open
        // clears the last error itself.
        SetLastError(0xDEAD);
        HANDLE h = CreateFileW(u"C:\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.lastError);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        EXPECT_EQ(stdfs::exists(host("f.bin")), c.contentsAfter != nullptr);
        if (c.contentsAfter) {
            EXPECT_EQ(contents("f.bin"), c.contentsAfter);
        }
    }
}

// On a host that tells case apart, "A.TXT" and "a.txt" could be two files. The open has to find
// the existing one, truncate it and keep its spelling.
TEST_F(FileHandles, CreateAlwaysOnCaseVariantRewritesTheOneFile)
{
    put("a.txt", "first");
    HANDLE h = CreateFileW(u"C:\\A.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "second", 6, &written, nullptr));
    CloseHandle(h);
    EXPECT_EQ(contents("a.txt"), "second");
    EXPECT_FALSE(stdfs::exists(host("A.TXT")));
}

TEST_F(FileHandles, ReadsWritesAndMovesThePointer)
{
    HANDLE h = CreateFileA("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    // The file has 11 bytes, so 5 back from the end is offset 6, the "w" of "world". The new
    // position is the return value.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "world");
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));  // end of file: success, no bytes
    EXPECT_EQ(n, 0u);

    LARGE_INTEGER to{}, now{};
    to.QuadPart = 5;
    ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
    // The file is cut at the current pointer, which the call above put at 5, so "hello" is left.
    EXPECT_TRUE(SetEndOfFile(h));
    // A value other than zero shows that the high half of the size is really written, not just
    // left alone.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 5u);
    EXPECT_EQ(high, 0u);

    OVERLAPPED at{};
    // The offset in the structure decides where the read starts, not the file pointer. The pointer
    // stands at 5, the end of the file, where a plain read would give nothing; from offset 1,
    // three bytes are "ell".
    at.Offset = 1;
    ASSERT_TRUE(ReadFile(h, buffer, 3, &n, &at));
    EXPECT_EQ(std::string(buffer, n), "ell");

    // INVALID_SET_FILE_POINTER can also be the low half of a valid position, so the last error is
    // what settles that the move failed.
    SetLastError(0);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(contents("data.bin"), "hello");
}

TEST_F(FileHandles, AccessIsLimitedToWhatWasAskedFor)
{
    put("r.txt", "abc");
    HANDLE h = CreateFileW(u"C:\\r.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Changing the length counts as writing, so a handle opened for reading is refused here as
    // well.
    EXPECT_FALSE(SetEndOfFile(h));
    CloseHandle(h);

    SetLastError(0);
    // No handle is opened between the close and this read, so the old value cannot have been given
    // out again.
    EXPECT_FALSE(ReadFile(h, &n, 1, &n, nullptr));  // closed
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileHandles, MissingFolderAndRefusedNamesFail)
{
    // Three refusals that must stay distinct: a parent folder that is missing, a path that climbs
    // above the drive root, and a character not allowed in a name. CREATE_ALWAYS would make the
    // file if the name were accepted.
    const std::pair<const char16_t*, DWORD> cases[] = {
        {u"C:\\no\\such\\file.txt", ERROR_PATH_NOT_FOUND},
        {u"C:\\..\\escape.txt", ERROR_ACCESS_DENIED},
        {u"C:\\bad?.txt", ERROR_INVALID_NAME},
    };
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(ps::to_utf8(name));
        SetLastError(0);
        EXPECT_EQ(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), error);
    }
}

// Host permission bits do not stop a superuser, so the refusal has to come from the file calls
// themselves for this test to pass under such an account.
TEST_F(FileHandles, ReadOnlyFileRefusesWritingEvenToTheSuperuser)
{
    put("locked.ini", "[s]\r\n");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\locked.ini", FILE_ATTRIBUTE_READONLY));
    // The compare is exact: the read-only bit stands alone, with no other attribute beside it, and
    // the file is found under another case.
    EXPECT_EQ(GetFileAttributesW(u"C:\\LOCKED.INI"), FILE_ATTRIBUTE_READONLY);
    // CREATE_NEW is left out because it fails on an existing file for a different reason,
    // ERROR_FILE_EXISTS.
    for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        SetLastError(0);
        EXPECT_EQ(CreateFileW(u"C:\\locked.ini", GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(u"C:\\locked.ini"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Append mode keeps the old bytes but still writes, so the stdio route must refuse it with the
    // same error.
    EXPECT_EQ(ps::fs::fopenWindows("C:\\locked.ini", "a"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    HANDLE h = CreateFileW(u"C:\\locked.ini", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // Setting FILE_ATTRIBUTE_NORMAL clears the read-only bit, and only then does the delete go
    // through.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\locked.ini", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"C:\\locked.ini"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(u"C:\\locked.ini"));
}

TEST_F(FileHandles, CreateFaultActsLikeAReadOnlyMediumInsideItsFolderOnly)
{
    stdfs::create_directories(host("Media/Sub"));
    // This name begins with "Media" too, so it catches a fault test that compares prefixes without
    // stopping at a separator.
    stdfs::create_directories(host("MediaOther"));
    put("Media/old.txt", "kept");
    // The fault covers opens for writing at any depth tried and in another case, while a plain
    // read goes through. Truncating without write access is an argument error and is reported as
    // such, ahead of the fault.
    struct Case {
        const char16_t* name;
        DWORD access;
        DWORD disposition;
        DWORD lastError;  // 0: the open succeeds
    } cases[] = {
        {u"C:\\media\\new.txt", GENERIC_WRITE, CREATE_NEW, ERROR_WRITE_PROTECT},
        {u"C:\\Media\\Sub\\new.txt", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, ERROR_WRITE_PROTECT},
        {u"C:\\Media\\old.txt", GENERIC_WRITE, OPEN_EXISTING, ERROR_WRITE_PROTECT},
        {u"C:\\Media\\old.txt", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {u"C:\\Media\\old.txt", GENERIC_READ, OPEN_EXISTING, 0},
        {u"C:\\MediaOther\\new.txt", GENERIC_WRITE, CREATE_NEW, 0},
        {u"C:\\new.txt", GENERIC_WRITE, CREATE_NEW, 0},
    };
    // The hook in this process, then the setting, which a started program sees.
    for (bool viaSetting : {false, true}) {
        // The setting holds the error number, a colon and the folder; 19 is ERROR_WRITE_PROTECT,
        // the same error the hook is given. The folder has a trailing backslash here and none in
        // the hook, and both forms must pass the same table.
        if (viaSetting) ::setenv("PRINTSUITE_CREATE_FAULT", "19:C:\\Media\\", 1);
        else ps::fs::setCreateFault(u"C:\\Media", ERROR_WRITE_PROTECT);
        for (const auto& c : cases) {
            SetLastError(0xdead);
            HANDLE h = CreateFileW(c.name, c.access, 0, nullptr, c.disposition, 0, nullptr);
            EXPECT_EQ(h == INVALID_HANDLE_VALUE, c.lastError != 0) << ps::to_utf8(c.name) << " " << viaSetting;
            // In the else branch the comma closes the handle first and then tests the disposition.
            // Files made by CREATE_NEW are deleted, or the second round would meet them and fail
            // with ERROR_FILE_EXISTS; old.txt stays.
            if (c.lastError) EXPECT_EQ(GetLastError(), c.lastError) << ps::to_utf8(c.name);
            else if (CloseHandle(h), c.disposition == CREATE_NEW) DeleteFileW(c.name);
        }
        // Both sources are cleared after each round, so the second round tests the setting without
        // the hook behind it.
        ps::fs::setCreateFault(u"", 0);
        ::unsetenv("PRINTSUITE_CREATE_FAULT");
    }
    EXPECT_EQ(contents("Media/old.txt"), "kept");
    EXPECT_FALSE(stdfs::exists(host("Media/new.txt")));
    EXPECT_FALSE(stdfs::exists(host("Media/Sub/new.txt")));
    // Cleared, the folder takes new files again.
    HANDLE h = CreateFileW(u"C:\\Media\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(FileHandles, FolderOpensOnlyWithBackupSemantics)
{
    SetLastError(0);
    EXPECT_EQ(CreateFileW(u"C:\\Windows", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Same folder, access and disposition as the refused call; the flag alone makes the
    // difference.
    HANDLE h = CreateFileW(u"C:\\Windows", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(FileHandles, DeleteOnCloseRemovesTheFileWithTheLastHandle)
{
    HANDLE h = CreateFileW(u"C:\\scratch.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HANDLE dup = nullptr;
    // Both handles refer to one open file, so closing the first must leave the file in place and
    // closing the duplicate removes it.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE, 0));
    CloseHandle(h);
    EXPECT_TRUE(stdfs::exists(host("scratch.tmp")));
    CloseHandle(dup);
    EXPECT_FALSE(stdfs::exists(host("scratch.tmp")));
}

TEST_F(FileHandles, StdioOpensByWindowsName)
{
    FILE* out = _wfopen(u"C:\\Windows\\Log.TXT", u"w");
    ASSERT_NE(out, nullptr);
    std::fputs("line\n", out);
    std::fclose(out);
    // Forward slashes and lower case must lead to the file made as "Log.TXT". Reading in binary
    // also shows that the text-mode write added no carriage return.
    FILE* in = ps::fs::fopenWindows("c:/windows/log.txt", "rb");
    ASSERT_NE(in, nullptr);
    char line[16] = {};
    EXPECT_NE(std::fgets(line, sizeof line, in), nullptr);
    std::fclose(in);
    EXPECT_STREQ(line, "line\n");
    EXPECT_TRUE(stdfs::exists(host("Windows/Log.TXT")));
    EXPECT_EQ(ps::fs::fopenWindows("C:\\..\\x", "w"), nullptr);
}

}  // namespace
