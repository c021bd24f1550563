// Starting a program and waiting for it, through posix_spawn.
#include "jobsetup/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// Starts a program with the caller's environment and blocks until it ends, giving back its exit
// code, or -1 when the pipe or the program could not be started. When the caller passes a string,
// the child's standard output is drained into it before the wait, so a full pipe cannot stall the
// child.
extern char** environ;

namespace jobsetup {

int runProgram(const std::string& path, std::vector<std::string> args, std::string* output)
{
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        // The parent's copy of the write end must go first, or read would never report end of
        // file.
        close(pipeFds[1]);
        char buffer[4096];
        ssize_t n;
        while (spawned == 0 && ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
            if (n > 0)
                output->append(buffer, static_cast<size_t>(n));
        close(pipeFds[0]);
    }
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", path.c_str());
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by signal 9 comes back as 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace jobsetup
