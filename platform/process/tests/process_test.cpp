// Started programs: the exact command line and its split reach the child, which inherits the clock
// and its start-up state; exit codes, termination, ShellExecute and the refusals.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "process/process.h"
#include "process/shell.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace {

// Runs echoargs as a real child process and judges it by two things: its exit code, which is its
// argument count, and the report it leaves in the debug sink file. The fixture puts the program
// into a fresh root and points the sink variable at a file before any start, because the child
// takes that setting from its environment. Most checks go through run and then report; the others
// call CreateProcessW or the ShellExecute functions directly and read the handles or the sink
// contents of this process.
constexpr ps::clock::FileTime kJune17 = 133'631'183'700'000'000ULL;  // 2024-06-17 17:19:30 UTC

// Each test gets its own root, program copy and sink file, so a report holds only what that test's
// children wrote.
class StartedProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto folder = ps::fs::toHostPath(u"C:\\Program Files\\T");
        ASSERT_TRUE(folder);
        std::filesystem::create_directories(*folder);
        std::filesystem::copy_file(ECHOARGS_PATH, *folder / "echoargs.exe");
        // The sink lies beside the root, not in it, and takes the root's name with ".debug" added,
        // so different roots get different files.
        sink_ = root_.host().parent_path() / (root_.host().filename().string() + ".debug");
        ::setenv("PRINTSUITE_DEBUG_OUT", sink_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("PRINTSUITE_DEBUG_OUT");
        // Removing a file that was never written is no error, so tests without sink output pass
        // through here too.
        std::filesystem::remove(sink_);
        // The clock is state of the whole test process: left virtual, it would carry over into the
        // tests that follow.
        ps::clock::useReal();
    }

    // Starts a command line, waits for the program and returns its exit code.
    DWORD run(std::u16string line, STARTUPINFOW* startup = nullptr, LPCWSTR folder = nullptr)
    {
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, startup, &info))
            << GetLastError();
        // The exit code is read only after this wait, since a running program would answer
        // STILL_ACTIVE instead.
        EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return code;
    }

    // Gives the whole sink file, or an empty string when there is none. Call it after run, when
    // the child has ended and its single write is complete.
    std::string report() const
    {
        std::ifstream in(sink_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    ps::fs::ScopedTestRoot root_;
    std::filesystem::path sink_;
};

}  // namespace

TEST_F(StartedProgram, GetsTheCommandLineByteForByteAndItsSplitAsArgv)
{
    const std::u16string line = uR"("C:\Program Files\T\echoargs.exe" a "b c" d\"e "f\\" g)";
    EXPECT_EQ(run(line), 5u);
    std::string expected = "cmdline=" + ps::to_utf8(line) +
                           "\nsplit=a\nsplit=b c\nsplit=d\"e\nsplit=f\\\nsplit=g\n"
                           "argv=a\nargv=b c\nargv=d\"e\nargv=f\\\nargv=g\n";
    // Only the beginning is compared, because echoargs goes on with the year and the folder, which
    // are not fixed in this test.
    EXPECT_EQ(report().substr(0, expected.size()), expected);
}

TEST_F(StartedProgram, InheritsTheVirtualClockTheShowStateAndTheFolder)
{
    ps::clock::useVirtual(kJune17, ps::clock::Mode::Manual);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag wShowWindow is not meant to count, and echoargs prints its "show=" line
    // only when the flag reaches it.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = 7;
    // The unquoted name is found by its blank-separated prefixes; the child's own split still cuts it
    // at the blank, as on the platform, so it sees two arguments.
    EXPECT_EQ(run(uR"(C:\PROGRAM FILES\t\ECHOARGS one)", &startup, u"C:\\Program Files\\T"), 2u);
    // The child's split gives C:\PROGRAM as the name, then FILES\t\ECHOARGS and one, hence the
    // exit code 2 above. The report still shows the line as it was passed, with neither the case
    // corrected nor ".exe" added.
    std::string text = report();
    EXPECT_NE(text.find("cmdline=C:\\PROGRAM FILES\\t\\ECHOARGS one\n"), std::string::npos) << text;
    EXPECT_NE(text.find("show=7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("year=2024\n"), std::string::npos) << text;
    EXPECT_NE(text.find("folder=C:\\Program Files\\T\n"), std::string::npos) << text;
}

TEST_F(StartedProgram, TerminatedProgramEndsWithTheGivenCode)
{
    PROCESS_INFORMATION info{};
    // With --wait the program sleeps for ever, so it is certain to be running during the checks
    // before TerminateProcess.
    std::u16string line = uR"("C:\Program Files\T\echoargs.exe" --wait)";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_NE(info.dwProcessId, GetCurrentProcessId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A timeout of zero only asks for the state and returns at once.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(info.hProcess, 77));
    // Waits on the thread handle on purpose: it too must become signalled when the program ends,
    // and the exit code is read after that.
    EXPECT_EQ(WaitForSingleObject(info.hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 77u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

TEST_F(StartedProgram, MissingOrEscapingProgramsAreRefused)
{
    // A missing file inside the root is "not found", while a path that climbs above the root or
    // names a network share is "access denied", whether or not such a file exists.
    struct Case {
        std::u16string line;
        DWORD error;
    } cases[] = {
        {uR"("C:\Program Files\T\nothere.exe" a)", ERROR_FILE_NOT_FOUND},
        {uR"(C:\..\..\bin\true)", ERROR_ACCESS_DENIED},
        {uR"(\\server\share\x.exe)", ERROR_ACCESS_DENIED},
    };
    for (auto& c : cases) {
        PROCESS_INFORMATION info{};
        // Cleared in each round, so an error left by the round before cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(CreateProcessW(nullptr, c.line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
        EXPECT_EQ(GetLastError(), c.error) << ps::to_utf8(c.line);
    }
}

TEST_F(StartedProgram, ShellExecuteStartsProgramFilesAndRecordsOtherTargets)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // Asks for the process handle. Without this flag ShellExecuteExW closes it itself and leaves
    // hProcess null; with it, the caller must close the handle.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = u"C:\\Program Files\\T\\echoargs.exe";
    info.lpParameters = u"x \"y z\"";
    ASSERT_TRUE(ShellExecuteExW(&info));
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    // Two arguments, x and y z: the parameters are appended to the quoted program path as they
    // stand, so their own quotes keep the blank.
    EXPECT_EQ(code, 2u);
    CloseHandle(info.hProcess);

    // Documents, URLs and folders are recorded, one sink line each, and answered as opened.
    struct Viewed {
        LPCWSTR verb;
        LPCWSTR target;
        const char* line;
    };
    // The second row passes no verb, which is recorded as "open".
    const Viewed viewed[] = {
        {u"open", u"C:\\readme.txt", "ShellExecute: open \"C:\\readme.txt\": recorded, nothing started (show 1)\n"},
        {nullptr, u"http://192.0.2.1/", "ShellExecute: open \"http://192.0.2.1/\": recorded, nothing started (show 1)\n"},
        {u"explore", u"C:\\Scans", "ShellExecute: explore \"C:\\Scans\": recorded, nothing started (show 1)\n"},
    };
    for (const Viewed& v : viewed) {
        // Emptied before each call, so the comparison below also proves that exactly one line was
        // written.
        ps::debug::clear();
        auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, v.verb, v.target, nullptr, nullptr, 1));
        EXPECT_GT(result, 32);
        EXPECT_EQ(ps::debug::contents(), v.line);
    }
    SHELLEXECUTEINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpFile = u"C:\\Scans\\page.pdf";
    // A recorded document counts as success although no process exists, so callers must expect a
    // null hProcess after TRUE.
    ASSERT_TRUE(ShellExecuteExW(&doc));
    EXPECT_GT(reinterpret_cast<INT_PTR>(doc.hInstApp), 32);
    EXPECT_EQ(doc.hProcess, nullptr);
    // "print" is not among the verbs answered by recording, so the call falls through to the verb
    // check and is refused.
    auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"print", u"C:\\readme.txt", nullptr, nullptr, 1));
    EXPECT_EQ(result, SE_ERR_NOASSOC);
    // An ".exe" name is never recorded: it goes to CreateProcessW, whose ERROR_FILE_NOT_FOUND
    // becomes SE_ERR_FNF.
    result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, u"C:\\none.exe", nullptr, nullptr, 1));
    EXPECT_EQ(result, SE_ERR_FNF);
}

TEST_F(StartedProgram, ShellExecuteStartsABareProgramNameFromSystem32)
{
    auto system32 = ps::fs::toHostPath(u"C:\\Windows\\System32");
    ASSERT_TRUE(system32);
    std::filesystem::create_directories(*system32);
    std::filesystem::copy_file(ECHOARGS_PATH, *system32 / "rundll32.exe");
    ps::debug::clear();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    // No folder, no dot and no colon: this makes it a bare name, which is looked up as a program
    // instead of being recorded as a document.
    info.lpFile = u"rundll32";
    info.lpParameters = u"printui.dll PrintUIEntry /n \"Q 1\" /k";
    info.nShow = 1;
    ASSERT_TRUE(ShellExecuteExW(&info)) << GetLastError();
    EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), 42);
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 5u);  // echoargs: its argument count
    CloseHandle(info.hProcess);
    // A recorded target would also have returned 42, so the absence of this word shows that the
    // start took the other path.
    EXPECT_EQ(ps::debug::contents().find("recorded"), std::string::npos);

    SetLastError(0);
    // The lookup finds nothing, so the call fails before any start is tried and sets both the
    // result code and the last error.
    auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"nosuchprogram", nullptr, nullptr, 1));
    EXPECT_EQ(result, SE_ERR_FNF);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
