// Test hooks for cases between processes: a piece of a test run in a child process, and a helper
// program kept running beside the test (header only).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ps::fs {

// Forks; the child runs `body` and exits with its result. The parent gets the child's pid.
inline pid_t spawnChild(const std::function<int()>& body)
{
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    return pid;
}

// Waits for a child: its exit code, or 128 + the signal that ended it.
inline int childExitCode(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A program a test keeps running beside it, such as a fake device: start() returns once the program
// has printed "ready" on its standard output. It is stopped (SIGTERM) when this object goes.
class ReadyProgram {
public:
    ReadyProgram() = default;
    ReadyProgram(const ReadyProgram&) = delete;
    ReadyProgram& operator=(const ReadyProgram&) = delete;
    ~ReadyProgram() { stop(); }

    // argv[0] is the program's path; a null env keeps this process's environment. False when the
    // program did not start or ended without saying it is ready.
    bool start(std::vector<std::string> argv, char* const* env = nullptr)
    {
        stop();
        int out[2];
        if (argv.empty() || ::pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        bool spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env ? env : environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char line[6] = {};
        bool ready = spawned && ::read(out[0], line, sizeof line) == sizeof line && std::string_view(line, sizeof line) == "ready\n";
        ::close(out[0]);
        if (!spawned) pid_ = 0;
        return ready;
    }

    // Ends the program if it still runs.
    void stop()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

    // Waits for the program to end by itself: its exit code, or 128 + the signal that ended it.
    int wait()
    {
        int code = pid_ > 0 ? childExitCode(pid_) : -1;
        pid_ = 0;
        return code;
    }

private:
    pid_t pid_ = 0;
};

}  // namespace ps::fs
