// Runs a program with an argument vector (never through a shell) and collects its standard output.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Starts a child process with its standard output tied to a pipe, reads that pipe to its end, then
// reaps the child and returns its exit code with the text. An exit code of -1 stands for a failed
// pipe or spawn, or a child that didn't exit normally.
extern char** environ;

namespace ps::fs::test {

struct Outcome {
    int exitCode;
    std::string out;
};

inline Outcome run(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {-1, {}};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    Outcome result{-1, {}};
    char buffer[4096];
    // Reading comes before waitpid because a child with more output than the pipe holds would
    // block while the parent waited for it. End of file can arrive only because the parent's own
    // write end is closed above.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    // After a failed spawn there is no child, and pid must not be waited for.
    if (spawned != 0) return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace ps::fs::test
