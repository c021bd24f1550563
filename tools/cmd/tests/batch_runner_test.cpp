// The batch runner on scripts in a fresh root: the four line forms, the loop's pause, and the lines it
// refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/debug.h"
#include "batch_runner.h"
#include "clock/time.h"
#include "fs/paths.h"
#include "fs/test_root.h"

namespace {

// Exercises the batch runner on real files in a root of its own, with a virtual clock in place of
// the real one. Each test starts from a fixed time and an empty debug log, so elapsed ticks and
// log text can be compared exactly. Files are made and looked up through their host paths,
// independently of the file calls the runner uses.
class BatchRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ps::clock::useVirtual(ps::clock::FileTime(133'000'000'000'000'000ull), ps::clock::Mode::Auto);
        ps::debug::clear();
    }
    // The clock is set through free functions and not owned by the fixture, so it has to be handed
    // back for tests that run later in the same process.
    void TearDown() override { ps::clock::useReal(); }

    void touch(const char16_t* windowsPath) { std::ofstream(*ps::fs::toHostPath(windowsPath)) << "x"; }
    bool exists(const char16_t* windowsPath) { return std::filesystem::exists(*ps::fs::toHostPath(windowsPath)); }

    ps::fs::ScopedTestRoot root_;
};

TEST_F(BatchRunner, TheSelfDeleteLoopEndsOnceTheFileIsGoneAndTheScriptDeletesItself)
{
    touch(u"C:\\setup.exe");
    touch(u"C:\\keep.txt");
    const std::string script = ":pepeat \n del \"C:\\setup.exe\" \n if exist \"C:\\setup.exe\" goto pepeat \n del \"C:\\DelSelf.bat\"";
    std::ofstream(*ps::fs::toHostPath(u"C:\\DelSelf.bat"), std::ios::binary) << script;
    EXPECT_EQ(cmd::runBatchFile(u"C:\\DelSelf.bat"), 0);
    EXPECT_FALSE(exists(u"C:\\setup.exe"));
    EXPECT_FALSE(exists(u"C:\\DelSelf.bat"));
    EXPECT_TRUE(exists(u"C:\\keep.txt"));
    // The whole log is compared: the "if" line stands there once, which shows that the jump was
    // not taken because the file was already gone.
    EXPECT_EQ(ps::debug::contents(),
              "cmd: :pepeat\ncmd: del \"C:\\setup.exe\"\ncmd: if exist \"C:\\setup.exe\" goto pepeat\n"
              "cmd: del \"C:\\DelSelf.bat\"\n");
}

TEST_F(BatchRunner, EachJumpBackRestsATenthOfASecond)
{
    touch(u"C:\\a");
    touch(u"C:\\b");
    // First pass: b exists, forward jump (no rest), b deleted, a exists, jump back. Second pass: a deleted.
    const std::string script = ":again\r\nif exist \"C:\\b\" goto del_b\r\ndel \"C:\\a\"\r\n\r\n:del_b\r\n"
                               "del \"C:\\b\"\r\nif exist \"C:\\a\" goto again\r\n";
    const ULONGLONG before = GetTickCount64();
    EXPECT_EQ(cmd::runBatchText(script), 0);
    // Only the jump from the last line to ":again" rests. If the forward jump to ":del_b" rested
    // too, this would be 200.
    EXPECT_EQ(GetTickCount64() - before, 100u);
    EXPECT_FALSE(exists(u"C:\\a"));
}

TEST_F(BatchRunner, FoldersAndMissingFilesAreLeftAndTheRunGoesOn)
{
    std::filesystem::create_directories(*ps::fs::toHostPath(u"C:\\folder"));
    touch(u"C:\\last");
    EXPECT_EQ(cmd::runBatchText("del \"C:\\folder\"\ndel \"C:\\missing\"\ndel \"C:\\last\""), 0);
    EXPECT_TRUE(exists(u"C:\\folder"));
    EXPECT_FALSE(exists(u"C:\\last"));
}

TEST_F(BatchRunner, OtherLinesUnknownLabelsAndPathsOutsideTheRootEndTheRun)
{
    // Each script would delete C:\last if its refused line were passed over or carried out, so the
    // surviving file proves that the run stopped there.
    struct Case {
        const char* script;
        const char* sinkLine;
    } cases[] = {
        {"del \"C:\\..\\..\\etc\\x\"\ndel \"C:\\last\"", "cmd: refused, outside the root: C:\\..\\..\\etc\\x\n"},
        {"if exist \"\\\\server\\share\\x\" goto top\n:top\ndel \"C:\\last\"", "cmd: refused, outside the root: \\\\server\\share\\x\n"},
        {"rmdir /s \"C:\\Windows\"\ndel \"C:\\last\"", "cmd: not understood: rmdir /s \"C:\\Windows\"\n"},
        {"del C:\\last", "cmd: not understood: del C:\\last\n"},
        {"if exist \"C:\\last\" goto nowhere\ndel \"C:\\last\"", "cmd: no such label: nowhere\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Made anew for each case, so a case that wrongly deletes the file does not make the later
        // ones fail as well.
        touch(u"C:\\last");
        ps::debug::clear();
        EXPECT_EQ(cmd::runBatchText(c.script), 1);
        EXPECT_NE(ps::debug::contents().find(c.sinkLine), std::string::npos) << ps::debug::contents();
        EXPECT_TRUE(exists(u"C:\\last"));
    }
}

}  // namespace
