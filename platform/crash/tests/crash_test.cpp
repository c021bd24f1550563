// The unhandled-exception filter over the fault signals, and the crash record it writes. Each fault runs in
// a death test's child process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/errors.h"
#include "base/handle.h"
#include "crash/exceptions.h"
#include "crash/minidump.h"
#include "fs/files.h"
#include "fs/test_root.h"
#include "sync/thread.h"

namespace {

// Global because a filter receives nothing but the exception pointers.
HANDLE g_record = INVALID_HANDLE_VALUE;
void* g_readOnlyPage = nullptr;

// Any answer but EXCEPTION_CONTINUE_EXECUTION makes the fault handler restore the default action
// and raise the signal again, which is why the tests expect death by signal.
LONG writeRecord(EXCEPTION_POINTERS* pointers)
{
    MINIDUMP_EXCEPTION_INFORMATION info{};
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = pointers;
    info.ClientPointers = TRUE;
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), g_record, MiniDumpWithDataSegs, &info, nullptr, nullptr);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A faulty caller's write through a null pointer, which must reach the processor: the sanitizer's own check
// would stop it first.
__attribute__((no_sanitize("null"))) void writeThroughNull()
{
    // The pointer itself is volatile, so the compiler must load it and cannot work out that it is
    // null and drop the store.
    int* volatile nowhere = nullptr;
    *nowhere = 7;
}

std::string recordText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CrashRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CREATE_ALWAYS empties the file, so no test sees an earlier record. The path is the one
        // recordPath() finds under the test root.
        g_record = CreateFileW(u"C:\\crash.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(g_record, INVALID_HANDLE_VALUE);
    }
    void TearDown() override { CloseHandle(g_record); }
    std::filesystem::path recordPath() const { return root.host() / "c" / "crash.txt"; }

    // A member, so it is built before SetUp creates the file in it and outlives TearDown, which
    // closes the file.
    ps::fs::ScopedTestRoot root;
};

TEST_F(CrashRecord, NullWriteIsRecordedAndEndsTheProcessBySignal)
{
    // The block runs in the child. The parent learns of it through the exit status and the record
    // file.
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(writeRecord);
            writeThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    std::string text = recordText(recordPath());
    // One search string spans both lines, so it also checks that the code line directly follows
    // the signal line.
    EXPECT_NE(text.find("signal 11 SIGSEGV\ncode 0xc0000005\n"), std::string::npos) << text;
    EXPECT_NE(text.find("fault address 0x0 write\n"), std::string::npos) << text;
    EXPECT_NE(text.find("thread "), std::string::npos) << text;
    EXPECT_NE(text.find("backtrace\n"), std::string::npos) << text;
}

TEST_F(CrashRecord, EachFaultSignalHasItsCode)
{
    // The signal numbers in the expected text are those of Linux on x86 and ARM.
    struct Case {
        int signal;
        const char* line;
    } cases[] = {{SIGBUS, "signal 7 SIGBUS\ncode 0xc0000006\n"}, {SIGILL, "signal 4 SIGILL\ncode 0xc000001d\n"}};
    for (const auto& c : cases) {
        // raise() sends the signal without a real fault. That is enough here, because the codes
        // for SIGBUS and SIGILL depend on the signal number alone.
        EXPECT_EXIT(
            {
                SetUnhandledExceptionFilter(writeRecord);
                ::raise(c.signal);
            },
            ::testing::KilledBySignal(c.signal), "");
        // The file is not emptied between cases and may hold both records, so each case searches
        // for its own lines.
        std::string text = recordText(recordPath());
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

TEST_F(CrashRecord, WithoutAFilterTheFaultEndsTheProcess)
{
    // The second call removes the filter but leaves the signal handler in place, so this runs the
    // handler's path without a filter. The empty record shows that the first filter was not
    // called.
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(writeRecord);
            SetUnhandledExceptionFilter(nullptr);
            writeThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(recordText(recordPath()), "");
}

// A filter that mends the fault lets the instruction run again.
LONG makeWritable(EXCEPTION_POINTERS* pointers)
{
    // Only a write to the expected page is mended. Any other fault goes on to kill the child, and
    // the test fails.
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.ExceptionInformation[0] != 1 ||
        reinterpret_cast<void*>(record.ExceptionInformation[1]) != g_readOnlyPage)
        return EXCEPTION_CONTINUE_SEARCH;
    ::mprotect(g_readOnlyPage, 4096, PROT_READ | PROT_WRITE);
    return EXCEPTION_CONTINUE_EXECUTION;
}

TEST_F(CrashRecord, ContinueExecutionRunsTheInstructionAgain)
{
    // The store faults on the read-only page, the filter makes it writable, and the store runs
    // again. The exit code is read back from the page, so it is 5 only if the second try took
    // effect.
    EXPECT_EXIT(
        {
            g_readOnlyPage = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            SetUnhandledExceptionFilter(makeWritable);
            *static_cast<volatile int*>(g_readOnlyPage) = 5;
            std::_Exit(*static_cast<volatile int*>(g_readOnlyPage));
        },
        ::testing::ExitedWithCode(5), "");
}

TEST(MiniDump, OtherProcessesAndNonFilesAreRefused)
{
    // Cleared first, so an error left by earlier code cannot satisfy the check.
    SetLastError(0);
    // The process id is checked before the file, so the null handle plays no part in this refusal.
    EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId() + 1, nullptr, MiniDumpNormal, nullptr,
                                   nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    SetLastError(0);
    // A process handle gets past the process id check and is refused because it has no file behind
    // it.
    EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), GetCurrentProcess(), MiniDumpNormal,
                                   nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
