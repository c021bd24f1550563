// Test hook: runs a piece of a test in a child process, for cases between processes (header only).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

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

}  // namespace ps::fs
