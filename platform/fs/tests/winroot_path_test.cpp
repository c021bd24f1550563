// `winroot path` refuses every name that would leave the root, and answers without touching anything
// outside it: inotifywait watches a canary folder and file that symbolic links in the root point at.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fs/test_root.h"
#include "run_program.h"

// Runs the winroot program on names that try to leave the root while an inotifywait child records
// activity on a folder and file outside it. The order matters: canary and links are built first,
// then the Watch starts and confirms it is ready, then the names are tried, and stop() collects
// the events before the canary is removed. An empty event text together with the expected refusals
// is the pass condition. Without a working inotifywait the test is skipped.
extern char** environ;

namespace {

namespace stdfs = std::filesystem;
using ps::fs::test::Outcome;
using ps::fs::test::run;

// inotifywait on the canary paths, started and ready to report.
class Watch {
public:
    // Events arrive on standard output and status messages on standard error, so each gets its own
    // pipe. On an early return ready_ stays false.
    explicit Watch(const std::vector<stdfs::path>& paths)
    {
        int outFds[2], errFds[2];
        if (::pipe(outFds) != 0 || ::pipe(errFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errFds[1], 2);
        // With -m the tool keeps reporting after the first event and has to be stopped by a
        // signal.
        std::vector<std::string> argv = {"inotifywait", "-m", "-e", "access,open,modify,attrib,create,delete,move"};
        for (const auto& p : paths) argv.push_back(p.string());
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        bool spawned = posix_spawnp(&pid_, "inotifywait", &actions, nullptr, args.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(outFds[1]);
        ::close(errFds[1]);
        out_ = outFds[0];
        // Ready once it says its watches are set.
        std::string said;
        // Status text is read one byte at a time so the loop stops right at the phrase. Waiting
        // for end of file would hang, because the running tool keeps its standard error open.
        char c;
        while (spawned && said.find("Watches established") == std::string::npos && ::read(errFds[0], &c, 1) == 1) said += c;
        ::close(errFds[0]);
        ready_ = spawned && said.find("Watches established") != std::string::npos;
    }
    ~Watch()
    {
        if (out_ >= 0) ::close(out_);
    }
    bool ready() const { return ready_; }

    // Stops the watch and returns every event it saw.
    std::string stop()
    {
        // The child must be gone before the pipe is drained, as the read loop below ends only when
        // the last write end closes. Events already written stay readable in the pipe after the
        // child's death.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        std::string events;
        char buffer[4096];
        for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) > 0;) events.append(buffer, static_cast<size_t>(n));
        return events;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool ready_ = false;
};

TEST(WinrootPath, RefusesEscapesAndTouchesNothingOutsideTheRoot)
{
    ps::fs::ScopedTestRoot root;
    std::string pattern = (stdfs::temp_directory_path() / "printsuite-canary-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // mkdtemp replaces the X characters in pattern itself, so the path is taken from it only after
    // the call.
    stdfs::path canary = pattern;
    std::ofstream(canary / "secret.txt") << "outside";
    stdfs::create_directories(root.host() / "c/links");
    stdfs::create_directory_symlink(canary, root.host() / "c/links/out");
    stdfs::create_symlink(canary / "secret.txt", root.host() / "c/links/secret");

    Watch watch({canary, canary / "secret.txt"});
    if (!watch.ready()) {
        stdfs::remove_all(canary);
        GTEST_SKIP() << "inotifywait (inotify-tools) is not available";
    }
    // The links are tried directly, in another case, and with a ".." that steps back and enters
    // the link again.
    const char* refused[] = {
        "C:\\..\\..\\etc\\passwd", "..\\..\\..\\x", "\\\\server\\share\\x", "C:\\links\\out\\secret.txt",
        "C:\\LINKS\\OUT\\SECRET.TXT", "C:\\links\\secret", "C:\\links\\out\\..\\out\\secret.txt",
    };
    for (const char* name : refused) {
        Outcome r = run({WINROOT_PROGRAM, "path", name});
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_EQ(r.out, "ERROR_ACCESS_DENIED\n") << name;
    }
    // An ordinary name must still succeed, otherwise a program that refused everything would pass.
    // The folders come back in their on-disk spelling, and x.ini doesn't have to exist.
    Outcome inside = run({WINROOT_PROGRAM, "path", "C:\\WINDOWS\\system32\\x.ini"});
    EXPECT_EQ(inside.exitCode, 0);
    EXPECT_EQ(inside.out, (root.host() / "c/Windows/System32/x.ini").string() + "\n");

    // The watch ends before the cleanup, because deleting the canary would itself produce events.
    EXPECT_EQ(watch.stop(), "");
    stdfs::remove_all(canary);
}

}  // namespace
