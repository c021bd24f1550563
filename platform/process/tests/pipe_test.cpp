// Anonymous pipes: bytes in order, the end of the writers as ERROR_BROKEN_PIPE, a write nobody reads
// as ERROR_NO_DATA; pipe ends handed to a started program as its standard descriptors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/errors.h"
#include "base/handle.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/pipes.h"
#include "fs/test_root.h"
#include "process/process.h"
#include "sync/wait.h"

namespace {

SECURITY_ATTRIBUTES inheritable()
{
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    sa.bInheritHandle = TRUE;
    return sa;
}

std::string readAll(HANDLE pipe)
{
    std::string out;
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr)) out.append(buffer, got);
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    return out;
}

TEST(AnonymousPipe, CarriesBytesInOrderAndEndsWithBrokenPipe)
{
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(write, "abc", 3, &done, nullptr));
    ASSERT_TRUE(WriteFile(write, "defg", 4, &done, nullptr));
    EXPECT_EQ(done, 4u);
    char two[2];
    ASSERT_TRUE(ReadFile(read, two, 2, &done, nullptr));  // what was asked, no more
    EXPECT_EQ(std::string(two, done), "ab");
    CloseHandle(write);
    EXPECT_EQ(readAll(read), "cdefg");
    DWORD dummy = 0;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(read, "x", 1, &dummy, nullptr));  // the read end takes no bytes
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(read);
}

TEST(AnonymousPipe, AWriteNobodyReadsFailsWithNoData)
{
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    CloseHandle(read);
    DWORD done = 7;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(write, "x", 1, &done, nullptr));  // and no SIGPIPE ends the process
    EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
    EXPECT_EQ(done, 0u);
    CloseHandle(write);
}

class PipedProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto folder = ps::fs::toHostPath(u"C:\\Tools");
        ASSERT_TRUE(folder);
        std::filesystem::create_directories(*folder);
        std::filesystem::copy_file("/bin/cat", *folder / "cat.exe");
    }
    // Starts cat with the given standard handles; false with the last error when the start fails.
    bool start(HANDLE in, HANDLE out, HANDLE err, BOOL inherit = TRUE)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        std::u16string line = u"C:\\Tools\\cat.exe";
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &startup, &info_))
            return false;
        return true;
    }
    void finish()
    {
        EXPECT_EQ(WaitForSingleObject(info_.hProcess, 5000), WAIT_OBJECT_0);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    ps::fs::ScopedTestRoot root_;
    PROCESS_INFORMATION info_{};
};

TEST_F(PipedProgram, GetsInheritablePipeEndsAsItsStandardInputAndOutput)
{
    SECURITY_ATTRIBUTES sa = inheritable();
    HANDLE toChildRead, toChildWrite, fromChildRead, fromChildWrite;
    ASSERT_TRUE(CreatePipe(&toChildRead, &toChildWrite, &sa, 0));
    ASSERT_TRUE(CreatePipe(&fromChildRead, &fromChildWrite, &sa, 0));
    ASSERT_TRUE(start(toChildRead, fromChildWrite, GetStdHandle(STD_ERROR_HANDLE))) << GetLastError();
    // Our copies of the child's ends go, so the child's end of input and our end of output show.
    CloseHandle(toChildRead);
    CloseHandle(fromChildWrite);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(toChildWrite, "through the child\n", 18, &done, nullptr));
    CloseHandle(toChildWrite);
    EXPECT_EQ(readAll(fromChildRead), "through the child\n");
    finish();
    CloseHandle(fromChildRead);
}

TEST_F(PipedProgram, AProgramThatWritesNothingLeavesABrokenPipeNotAHang)
{
    // The starter reads the output after the program's end, having closed its own write end.
    SECURITY_ATTRIBUTES sa = inheritable();
    HANDLE read, write;
    ASSERT_TRUE(CreatePipe(&read, &write, &sa, 0));
    HANDLE empty, emptyWrite;
    ASSERT_TRUE(CreatePipe(&empty, &emptyWrite, &sa, 0));
    CloseHandle(emptyWrite);  // cat reads nothing and ends at once
    ASSERT_TRUE(start(empty, write, nullptr)) << GetLastError();
    finish();
    CloseHandle(write);
    DWORD done = 5;
    char byte;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(read, &byte, 1, &done, nullptr));  // nothing was written: broken, not a hang
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    EXPECT_EQ(done, 0u);
    CloseHandle(read);
    CloseHandle(empty);
}

TEST_F(PipedProgram, RefusesAPipeEndThatIsNotInheritable)
{
    HANDLE read, write;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    SetLastError(0);
    EXPECT_FALSE(start(read, write, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SECURITY_ATTRIBUTES sa = inheritable();
    HANDLE goodRead, goodWrite;
    ASSERT_TRUE(CreatePipe(&goodRead, &goodWrite, &sa, 0));
    HANDLE event = reinterpret_cast<HANDLE>(0x4321);
    EXPECT_FALSE(start(goodRead, event, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    for (HANDLE h : {read, write, goodRead, goodWrite}) CloseHandle(h);
}

}  // namespace
