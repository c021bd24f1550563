// The root's process table: programs started in the root are listed in start order by their Windows
// file names, can be opened and ended by identifier; nothing else is listed or opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "process/process.h"
#include "process/psapi.h"
#include "process/waiting_programs.h"
#include "sync/wait.h"

namespace {

// Starts copies of echoargs under two names inside a test root and looks at them through the
// process listing calls. Each test starts programs through start, which yields their identifiers,
// then compares these with what listed and baseName read back. The expected lists are exact, so
// they rely on the root holding no programs but those the test itself started.
class ProcessTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(programs_.ready()); }

    // Zero stands for a failed start. It is reported but does not stop the test, as a gtest ASSERT
    // cannot be used in a function that returns a value.
    DWORD start(const char16_t* program)
    {
        DWORD id = programs_.start(program);
        EXPECT_NE(id, 0u) << ps::to_utf8(program);
        return id;
    }

    // EnumProcesses reports bytes, not entries: three programs give 12 bytes, hence the division
    // by the size of a DWORD.
    static std::vector<DWORD> listed()
    {
        DWORD ids[1024], bytes = 0;
        EXPECT_TRUE(EnumProcesses(ids, sizeof ids, &bytes));
        return std::vector<DWORD>(ids, ids + bytes / sizeof(DWORD));
    }

    // Opens the process by identifier and asks for the name of its first module. A failed open
    // gives a marker text and a failed module query an empty name, so either shows up in the
    // comparison.
    static std::u16string baseName(DWORD id)
    {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
        if (!process) return u"<not opened>";
        HMODULE module = nullptr;
        DWORD needed = 0;
        WCHAR name[1024] = {};
        if (EnumProcessModules(process, &module, sizeof module, &needed)) GetModuleBaseNameW(process, module, name, 1024);
        CloseHandle(process);
        return name;
    }

    // Declared before programs_, so the root exists when the programs are set up and is destroyed
    // after them.
    ps::fs::ScopedTestRoot root_;
    ps::process::WaitingPrograms programs_{ECHOARGS_PATH, {u"waiter.exe", u"other.exe"}};
};

TEST_F(ProcessTable, ListsStartedProgramsInStartOrderWithTheirNames)
{
    DWORD first = start(u"waiter.exe");
    DWORD second = start(u"other.exe");
    DWORD third = start(u"waiter.exe");
    EXPECT_EQ(listed(), (std::vector<DWORD>{first, second, third}));
    EXPECT_EQ(baseName(first), u"waiter.exe");
    EXPECT_EQ(baseName(second), u"other.exe");

    // Room for four characters including the ending null: "other.exe" is cut to "oth" and the
    // returned length is 3.
    WCHAR shortName[4] = {};
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, second);
    ASSERT_TRUE(process);
    EXPECT_EQ(GetModuleBaseNameW(process, nullptr, shortName, 4), 3u);
    EXPECT_EQ(std::u16string(shortName), u"oth");
    CloseHandle(process);
}

TEST_F(ProcessTable, AnOpenedProcessEndsAndLeavesTheList)
{
    DWORD first = start(u"waiter.exe");
    DWORD second = start(u"waiter.exe");
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, first);
    ASSERT_TRUE(process);
    EXPECT_TRUE(TerminateProcess(process, 0));
    // Waits on the starter's own handle, not the one just opened, so the list is read only once
    // the program has really ended.
    EXPECT_EQ(WaitForSingleObject(programs_.process(0), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(listed(), std::vector<DWORD>{second});
    // The handle still names the ended process, never whatever comes next.
    EXPECT_FALSE(TerminateProcess(process, 0));
    CloseHandle(process);
}

TEST_F(ProcessTable, HostProcessesAreNeitherListedNorOpened)
{
    EXPECT_TRUE(listed().empty());
    // The test process and its parent are alive, yet they were not started in the root, so their
    // identifiers count as invalid parameters.
    EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(::getpid())), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(::getppid())), nullptr);
}

}  // namespace
