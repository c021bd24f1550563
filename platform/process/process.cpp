// Starting programs inside the root with posix_spawn, the process objects that wait for them, and
// their exit codes.
#include "process/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "clock/blocking.h"
#include "clock/time.h"
#include "fs/io_object.h"
#include "fs/paths.h"
#include "launch_environment.h"
#include "process/command_line.h"
#include "process/psapi.h"
#include "process_table.h"
#include "sync/thread.h"
#include "sync/waitable.h"

extern char** environ;

namespace ps::process {

namespace {

constexpr DWORD kErrorDirectory = 267;  // the platform's ERROR_DIRECTORY: the folder is not a folder

class Process final : public sync::Waitable {
public:
    explicit Process(pid_t pid) : pid(pid) {}
    Kind kind() const override { return Kind::Process; }
    bool signaled(DWORD) const override { return exited; }

    const pid_t pid;
    // Guarded by the state lock.
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
    bool terminated = false;
    DWORD terminateCode = 0;
};

// One thread per child collects its exit status, so the child never lingers as a zombie and its
// waiters are woken like those of any other object.
void reap(std::shared_ptr<Process> process)
{
    // Wait without reaping, then reap under the lock: until the process is marked ended its pid stays
    // taken (a zombie), so TerminateProcess can never signal a stranger that reused it.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(process->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard guard(clock::stateLock());
    int status = 0;
    while (::waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (process->terminated)
        process->exitCode = process->terminateCode;
    else if (WIFEXITED(status))
        process->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    else
        process->exitCode = 128 + static_cast<DWORD>(WTERMSIG(status));  // the shells' convention
    process->exited = true;
    clock::notifyAll();
}

bool hasExtension(std::u16string_view name)
{
    size_t slash = name.find_last_of(u"\\/");
    std::u16string_view last = slash == std::u16string_view::npos ? name : name.substr(slash + 1);
    return last.find(u'.') != std::u16string_view::npos;
}

std::u16string folderOf(std::u16string_view windowsPath)
{
    size_t slash = windowsPath.find_last_of(u'\\');
    return std::u16string(slash == std::u16string_view::npos ? std::u16string_view() : windowsPath.substr(0, slash));
}

// The program a command line starts: a quoted first token, else the shortest blank-separated prefix
// that names a program ("C:\Program Files\T\x.exe a b" finds the program without quotes).
std::string programOfCommandLine(std::u16string_view line)
{
    if (!line.empty() && line[0] == u'"') {
        size_t close = line.find(u'"', 1);
        return findProgram(line.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
    }
    DWORD firstError = 0;
    for (size_t end = 0; end <= line.size(); ++end) {
        if (end < line.size() && line[end] != u' ' && line[end] != u'\t') continue;
        if (end == 0) break;
        std::string host = findProgram(line.substr(0, end));
        if (!host.empty()) return host;
        if (!firstError) firstError = GetLastError();
    }
    return fail(std::string(), firstError ? firstError : ERROR_FILE_NOT_FOUND);
}

// The environment of a started program: ours, with the root, the clock and the start-up state set.
std::vector<std::string> childEnvironment(const std::u16string& commandLine, const STARTUPINFOW* startupInfo)
{
    const char* replaced[] = {"PRINTSUITE_ROOT=", "PRINTSUITE_CLOCK=", kCommandLineVariable, kShowWindowVariable};
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        bool skip = false;
        for (const char* name : replaced) {
            size_t length = std::strcspn(name, "=");
            skip |= std::strncmp(*e, name, length) == 0 && (*e)[length] == '=';
        }
        if (!skip) env.emplace_back(*e);
    }
    env.push_back("PRINTSUITE_ROOT=" + fs::root().string());
    std::string clock = clock::inheritableSetting();
    if (!clock.empty()) env.push_back("PRINTSUITE_CLOCK=" + clock);
    env.push_back(std::string(kCommandLineVariable) + "=" + to_utf8(commandLine));
    if (startupInfo && (startupInfo->dwFlags & STARTF_USESHOWWINDOW))
        env.push_back(std::string(kShowWindowVariable) + "=" + std::to_string(startupInfo->wShowWindow));
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

namespace {
std::mutex gProgramPathLock;
std::optional<std::u16string> gProgramPath;
}  // namespace

void setOwnProgramPath(std::optional<std::u16string> windowsPath)
{
    std::lock_guard guard(gProgramPathLock);
    gProgramPath = std::move(windowsPath);
}

std::u16string ownProgramPath()
{
    {
        std::lock_guard guard(gProgramPathLock);
        if (gProgramPath) return *gProgramPath;
    }
    std::error_code ec;
    std::string target = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    // Once the program has deleted its own file the link names it with " (deleted)" added; the
    // program's path stays the one it started from, as on Windows.
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.ends_with(kDeleted) && ::access(target.c_str(), F_OK) != 0) target.resize(target.size() - kDeleted.size());
    return fs::toWindowsPath(target);
}

std::string findProgram(std::u16string_view windowsName)
{
    if (windowsName.empty()) return fail(std::string(), ERROR_FILE_NOT_FOUND);
    std::u16string name(windowsName);
    if (!hasExtension(name)) name += u".exe";
    std::vector<std::u16string> candidates;
    if (name.find_first_of(u"\\/:") == std::u16string::npos) {
        candidates = {folderOf(ownProgramPath()) + u"\\" + name, fs::currentDirectory() + u"\\" + name,
                      u"C:\\Windows\\System32\\" + name, u"C:\\Windows\\" + name};
    } else {
        candidates = {name};
    }
    DWORD error = ERROR_FILE_NOT_FOUND;
    for (const auto& candidate : candidates) {
        DWORD refused = 0;
        auto host = fs::toHostPath(candidate, &refused);
        if (!host) {
            if (candidates.size() == 1) error = refused;
            continue;
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*host, ec)) continue;
        if (::access(host->c_str(), X_OK) != 0) {
            error = ERROR_ACCESS_DENIED;
            continue;
        }
        return host->string();
    }
    return fail(std::string(), error);
}

}  // namespace ps::process

using ps::process::Process;

namespace ps::process {

namespace {

// Descriptors of the handles a started program gets as its standard input, output and error, each a
// fresh copy above 2 (so no target descriptor is overwritten before it is read); -1 keeps ours.
class StandardHandles {
public:
    ~StandardHandles()
    {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    // False with ERROR_INVALID_HANDLE when a handle is neither null nor an inheritable file or pipe.
    bool take(const STARTUPINFOW& info)
    {
        const HANDLE handles[3] = {info.hStdInput, info.hStdOutput, info.hStdError};
        for (int i = 0; i < 3; ++i) {
            if (!handles[i]) continue;
            auto object = lookupHandleAs<fs::IoObject>(handles[i]);
            int fd = object ? object->inheritableDescriptor() : -1;
            if (fd < 0) return fail(false, ERROR_INVALID_HANDLE);
            fds_[i] = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            if (fds_[i] < 0) return fail(false, errnoToWin32(errno));
        }
        return true;
    }
    void addTo(posix_spawn_file_actions_t& actions) const
    {
        for (int i = 0; i < 3; ++i)
            if (fds_[i] >= 0) posix_spawn_file_actions_adddup2(&actions, fds_[i], i);
    }

private:
    int fds_[3] = {-1, -1, -1};
};

}  // namespace

}  // namespace ps::process

extern "C" BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                               BOOL inheritHandles, DWORD flags, LPVOID environment, LPCWSTR currentDirectory,
                               LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation)
{
    if ((!applicationName && !commandLine) || !processInformation) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (environment || (flags & CREATE_SUSPENDED)) {
        ps::debug::write("CreateProcessW: an environment block or a suspended start is not supported\n");
        return ps::fail(FALSE, ERROR_NOT_SUPPORTED);
    }
    std::u16string line;
    if (commandLine)
        line = ps::wview(commandLine);
    else  // quoted, so a program under "C:\Program Files" reads back as one token
        line = u"\"" + std::u16string(ps::wview(applicationName)) + u"\"";
    std::string program = applicationName ? ps::process::findProgram(ps::wview(applicationName))
                                          : ps::process::programOfCommandLine(line);
    if (program.empty()) return FALSE;

    // Inherited standard handles: the program's descriptors 0, 1 and 2 (a null handle leaves ours).
    ps::process::StandardHandles standard;
    if (inheritHandles && startupInfo && (startupInfo->dwFlags & STARTF_USESTDHANDLES) && !standard.take(*startupInfo))
        return FALSE;

    std::filesystem::path folder;
    std::error_code ec;
    if (currentDirectory) {
        DWORD error = 0;
        auto host = ps::fs::toHostPath(ps::wview(currentDirectory), &error);
        if (!host) return ps::fail(FALSE, error);
        if (!std::filesystem::is_directory(*host, ec)) return ps::fail(FALSE, ps::process::kErrorDirectory);
        folder = *host;
    } else if (auto host = ps::fs::toHostPath(ps::fs::currentDirectory()); host && std::filesystem::is_directory(*host, ec)) {
        folder = *host;
    }

    auto split = ps::process::splitCommandLine(line);
    std::vector<std::string> args{program};
    for (size_t i = 1; i < split.size(); ++i) args.push_back(ps::to_utf8(split[i]));
    auto env = ps::process::childEnvironment(line, startupInfo);
    auto argv = ps::process::pointers(args);
    auto envp = ps::process::pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    standard.addTo(actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error) return ps::fail(FALSE, error == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ps::errnoToWin32(error));

    ps::process::recordStarted(static_cast<DWORD>(pid), ps::fs::toWindowsPath(program));
    auto process = std::make_shared<Process>(pid);
    std::thread(ps::process::reap, process).detach();
    processInformation->hProcess = ps::insertHandle(process);
    processInformation->hThread = ps::insertHandle(process);  // the main thread ends with the process
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

extern "C" BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode)
{
    if (!exitCode) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (handle == GetCurrentProcess()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto process = ps::lookupHandleAs<Process>(handle);
    if (!process) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    std::lock_guard guard(ps::clock::stateLock());
    *exitCode = process->exitCode;
    return TRUE;
}

extern "C" BOOL TerminateProcess(HANDLE handle, UINT exitCode)
{
    if (handle == GetCurrentProcess()) ::_exit(static_cast<int>(exitCode));
    auto process = ps::lookupHandleAs<Process>(handle);
    if (!process) {
        bool listed = false;
        bool ended = ps::process::terminateOpened(handle, listed);
        return listed ? (ended ? TRUE : FALSE) : ps::fail(FALSE, ERROR_INVALID_HANDLE);
    }
    std::lock_guard guard(ps::clock::stateLock());
    if (process->exited) return ps::fail(FALSE, ERROR_ACCESS_DENIED);  // as the platform answers for an ended process
    if (!process->terminated) {
        process->terminated = true;
        process->terminateCode = exitCode;
        ::kill(process->pid, SIGKILL);
    }
    return TRUE;
}

extern "C" void ExitProcess(UINT exitCode) { std::exit(static_cast<int>(exitCode)); }
