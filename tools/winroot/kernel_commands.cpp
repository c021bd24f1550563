// winroot's kernel-area sub-commands (argv, mutex, run) and the kernel steps of "demo".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "commands.h"
#include "fs/paths.h"
#include "machine/services.h"
#include "memory/global_memory.h"
#include "module/library.h"
#include "process/command_line.h"
#include "process/process.h"
#include "sync/event.h"
#include "sync/mutex.h"
#include "sync/thread.h"
#include "sync/wait.h"

namespace winroot {

namespace {

// Runs the kernel-area sub-commands by turning command-line words into Windows API calls and
// service-table changes, reporting as text and an exit code. addKernelCommands enters the handlers
// in the command table; each receives the words after its own command name. A handler answers 2
// for bad usage and 1 when a call fails, except that run passes on the child's exit code.
// addKernelDemo appends steps that answer true on success, and one of them starts a copy of this
// program with argv, so argvCommand also runs as a child process. Handlers that take a free-form
// command line first rejoin their words with single spaces.
std::string joined(const Args& args, size_t from)
{
    std::string out;
    for (size_t i = from; i < args.size(); ++i) out += (i > from ? " " : "") + args[i];
    return out;
}

int argvCommand(const Args& args)
{
    std::u16string line = ps::to_utf16(joined(args, 0));
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    if (!argv) return 1;
    for (int i = 0; i < count; ++i) std::printf("%s\n", ps::to_utf8(argv[i]).c_str());
    // The pointer array and its strings are one allocation, so a single LocalFree releases them,
    // after the last string has been printed.
    LocalFree(argv);
    return 0;
}

// hold: owns the mutex (waiting for it if another process has it) for SECONDS on the process clock.
int mutexCommand(const Args& args)
{
    if (args.size() == 3 && args[0] == "hold") {
        std::u16string name = ps::to_utf16(args[1]);
        // TRUE makes the caller the owner only when this call creates the mutex. An existing one
        // is merely opened, and ownership must come from the wait below.
        HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
        if (!mutex) {
            std::fprintf(stderr, "mutex: %s: error %u\n", args[1].c_str(), GetLastError());
            return 1;
        }
        bool abandoned = false;
        // The last error tells created from opened and must be read before another call changes
        // it. WAIT_ABANDONED still grants ownership, so the hold goes on and only the message
        // differs.
        if (GetLastError() == ERROR_ALREADY_EXISTS) abandoned = WaitForSingleObject(mutex, INFINITE) == WAIT_ABANDONED;
        std::printf("held %s%s\n", args[1].c_str(), abandoned ? " (abandoned)" : "");
        // Output to a pipe is buffered, so without the flush a script waiting for the "held" line
        // would see it only after the sleep.
        std::fflush(stdout);
        Sleep(static_cast<DWORD>(std::strtoul(args[2].c_str(), nullptr, 10)) * 1000);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        return 0;
    }
    if (args.size() == 2 && args[0] == "probe") {
        std::u16string name = ps::to_utf16(args[1]);
        // Opening instead of creating keeps the probe from bringing the mutex into existence
        // itself.
        HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
        if (mutex) {
            CloseHandle(mutex);
            std::printf("exists\n");
            return 0;
        }
        // Absence is a valid answer, so it exits with 0 just like "exists"; callers must read the
        // printed word. Other errors exit with 1.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) {
            std::printf("absent\n");
            return 0;
        }
        std::fprintf(stderr, "mutex: %s: error %u\n", args[1].c_str(), GetLastError());
        return 1;
    }
    std::fprintf(stderr, "usage: winroot mutex hold NAME SECONDS | mutex probe NAME\n");
    return 2;
}

// Starts PROGRAM (a Windows path) with the command line "PROGRAM" CMDLINE and returns its exit code.
int runCommand(const Args& args)
{
    if (args.empty()) {
        std::fprintf(stderr, "usage: winroot run PROGRAM [CMDLINE]\n");
        return 2;
    }
    std::u16string program = ps::to_utf16(args[0]);
    // The quotes keep a path with spaces together as the child's first argument: C:\My App\a.exe
    // with x and y gives "C:\My App\a.exe" x y.
    std::u16string line = u"\"" + program + u"\"";
    if (args.size() > 1) line += u" " + ps::to_utf16(joined(args, 1));
    PROCESS_INFORMATION info{};
    // CreateProcessW may write to its command line, so it gets the string's own mutable buffer.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
        std::fprintf(stderr, "run: %s: error %u\n", args[0].c_str(), GetLastError());
        return 1;
    }
    // The exit code is final only once the process has ended; before that GetExitCodeProcess
    // reports STILL_ACTIVE.
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<int>(code);
}

// Reads a decimal count of milliseconds; false when it is not one.
bool readMs(const std::string& text, DWORD& value)
{
    // Nine digits at most means at most 999999999, which fits a DWORD and keeps stoul from
    // throwing. Signs and spaces are refused, and value stays untouched on failure.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = static_cast<DWORD>(std::stoul(text));
    return true;
}

// "svc add NAME [--depends-on S]... [--stop-ms N] [--start-ms N] [--hint MS] [--stuck] [--deny-open]".
int svcAdd(const Args& args)
{
    ps::machine::ServiceSpec spec;
    // args[1] must exist; svcCommand guarantees it by calling here only with two or more words.
    spec.name = ps::to_utf16(args[1]);
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Tested before each use of args[i + 1], so an option at the very end never reads past the
        // list. It falls through to the "bad option" branch instead.
        bool hasValue = i + 1 < args.size();
        if (option == "--stuck") {
            spec.stuck = true;
        } else if (option == "--deny-open") {
            spec.denyOpen = true;
        } else if (option == "--depends-on" && hasValue) {
            spec.dependsOn.push_back(ps::to_utf16(args[++i]));
        } else if (option == "--stop-ms" && hasValue && readMs(args[i + 1], spec.stopMs)) {
            // Skips the value that readMs has consumed. With --stop-ms 500 at index 2, i becomes 3
            // and the loop goes on at 4; a value such as 5s fails readMs and rejects the option.
            ++i;
        } else if (option == "--start-ms" && hasValue && readMs(args[i + 1], spec.startMs)) {
            ++i;
        } else if (option == "--hint" && hasValue && readMs(args[i + 1], spec.waitHint)) {
            ++i;
        } else {
            std::fprintf(stderr, "winroot svc add: bad option %s\n", option.c_str());
            return 2;
        }
    }
    // The table is changed only after the options and the name have passed, so a refused command
    // adds nothing.
    if (spec.name.empty() || spec.name.find(u'\\') != std::u16string::npos) {
        std::fprintf(stderr, "winroot svc add: bad service name\n");
        return 2;
    }
    ps::machine::addService(spec);
    return 0;
}

// "svc list" prints each service of the root's table with its state, check point and wait hint; "svc
// set NAME STATE" sets one; "svc add" adds a running one with its behaviour.
int svcCommand(const Args& args)
{
    if (args.size() == 1 && args[0] == "list") {
        for (const auto& service : ps::machine::listServices()) {
            // The disabled flag is tested first and hides the state. "stopped" is the fallback for
            // any state not named here.
            const char* state = service.disabled                         ? "disabled"
                                : service.state == SERVICE_RUNNING       ? "running"
                                : service.state == SERVICE_START_PENDING ? "start-pending"
                                : service.state == SERVICE_STOP_PENDING  ? "stop-pending"
                                                                         : "stopped";
            std::printf("%s\t%s\tcheckpoint=%u\thint=%u\n", ps::to_utf8(service.name).c_str(), state,
                        static_cast<unsigned>(service.checkPoint), static_cast<unsigned>(service.waitHint));
        }
        return 0;
    }
    if (args.size() >= 2 && args[0] == "add") return svcAdd(args);
    using ps::machine::ServiceSetting;
    const std::pair<const char*, ServiceSetting> settings[] = {{"running", ServiceSetting::running},
                                                               {"stopped", ServiceSetting::stopped},
                                                               {"disabled", ServiceSetting::disabled},
                                                               {"missing", ServiceSetting::missing}};
    // An unknown state word matches no entry and falls through to the usage text, as does "add"
    // without a name.
    if (args.size() == 3 && args[0] == "set")
        for (const auto& [word, setting] : settings)
            if (args[2] == word) {
                ps::machine::setService(ps::to_utf16(args[1]), setting);
                return 0;
            }
    std::fprintf(stderr, "usage: winroot svc list | svc set NAME running|stopped|disabled|missing\n"
                         "       winroot svc add NAME [--depends-on S] [--stop-ms N] [--start-ms N] [--hint MS]"
                         " [--stuck] [--deny-open]\n");
    return 2;
}

// Thread body for the demo. The event handle must stay open until SetEvent has run, and the demo
// step compares the exit code with this 7 to see that it was carried through.
DWORD signalFromThread(LPVOID event)
{
    SetEvent(static_cast<HANDLE>(event));
    return 7;
}

}  // namespace

void addKernelCommands(Commands& commands)
{
    commands["argv"] = {"argv CMDLINE         print the CommandLineToArgvW split, one argument per line", argvCommand};
    commands["mutex"] = {"mutex hold NAME SECONDS | mutex probe NAME   hold a named mutex, or say whether it exists",
                         mutexCommand};
    commands["svc"] = {"svc list | svc set NAME running|stopped|disabled|missing | svc add NAME [--depends-on S]"
                       " [--stop-ms N] [--start-ms N] [--hint MS] [--stuck] [--deny-open]   the root's service table",
                       svcCommand};
    commands["run"] = {"run PROGRAM [CMDLINE] start a program inside the root and return its exit code", runCommand};
}

void addKernelDemo(std::vector<std::function<bool()>>& steps)
{
    steps.push_back([] {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        // The tick count is read on both sides of the sleep; the difference is only printed, so
        // this step passes whatever it is.
        ULONGLONG before = GetTickCount64();
        Sleep(20);
        std::printf("clock: local time %04u-%02u-%02u %02u:%02u:%02u, slept %llu ms\n", now.wYear, now.wMonth, now.wDay,
                    now.wHour, now.wMinute, now.wSecond, static_cast<unsigned long long>(GetTickCount64() - before));
        return true;
    });
    steps.push_back([] {
        // Manual reset, initially unset: once the thread sets it, it stays set until the handle is
        // closed.
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE thread = CreateThread(nullptr, 0, signalFromThread, event, 0, nullptr);
        HANDLE both[2] = {event, thread};
        // TRUE waits for both handles, so success means the event was set and the thread has
        // ended, making the exit code read next final. The wait gives up after 5000 ms.
        DWORD waited = WaitForMultipleObjects(2, both, TRUE, 5000);
        DWORD code = 0;
        GetExitCodeThread(thread, &code);
        CloseHandle(thread);
        CloseHandle(event);
        std::printf("threads: a thread set an event and ended with %u (wait result %u)\n", code, waited);
        return waited == WAIT_OBJECT_0 && code == 7;
    });
    steps.push_back([] {
        HANDLE first = CreateMutexW(nullptr, TRUE, u"Local\\winroot-demo");
        HANDLE second = CreateMutexW(nullptr, FALSE, u"Local\\winroot-demo");
        // Has to precede the next CreateMutexW, which replaces the last error.
        bool shared = second && GetLastError() == ERROR_ALREADY_EXISTS;
        HANDLE bad = CreateMutexW(nullptr, FALSE, u"Local\\a\\b");
        DWORD badError = GetLastError();
        std::printf("mutex: \"Local\\winroot-demo\" created and found again (%s); \"Local\\a\\b\" refused with %u\n",
                    shared ? "ERROR_ALREADY_EXISTS" : "not shared", badError);
        ReleaseMutex(first);
        CloseHandle(second);
        CloseHandle(first);
        return first && shared && !bad;
    });
    steps.push_back([] {
        // winroot itself, copied into the root, splits a command line in a child process.
        auto system32 = ps::fs::toHostPath(u"C:\\Windows\\System32");
        if (!system32) return false;
        std::error_code ec;
        std::filesystem::create_directories(*system32, ec);
        // On Linux /proc/self/exe leads to the running executable, so the child is this same
        // program; a copy from an earlier demo is replaced.
        std::filesystem::copy_file("/proc/self/exe", *system32 / "winroot.exe",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        // The sample line travels quoted as one argument; the child splits it.
        const std::u16string sample = uR"("C:\Program Files\T\x.exe" a "b c" d\"e "f\\" g)";
        std::u16string line = u"winroot argv " + ps::process::quoteArgument(sample);
        std::printf("process: started %s\n", ps::to_utf8(line).c_str());
        // Flushed before the child starts, so that this line comes ahead of the child's output
        // when both share one stream.
        std::fflush(stdout);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
            std::printf("process: start failed with %u\n", GetLastError());
            return false;
        }
        WaitForSingleObject(info.hProcess, INFINITE);
        // Starts as a failure, so the step cannot pass if the exit code is not obtained.
        DWORD code = 1;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        std::printf("process: exit code %u\n", code);
        return code == 0;
    });
    steps.push_back([] {
        HMODULE shell32 = LoadLibraryW(u"SHELL32.DLL");
        FARPROC special = shell32 ? GetProcAddress(shell32, "SHGetSpecialFolderPathW") : nullptr;
        WCHAR path[MAX_PATH] = {};
        GetModuleFileNameW(shell32, path, MAX_PATH);
        std::printf("module: %s answers SHGetSpecialFolderPathW: %s\n", ps::to_utf8(path).c_str(), special ? "yes" : "no");
        // After this the function address is only compared with null, never called.
        FreeLibrary(shell32);
        return special != nullptr;
    });
}

}  // namespace winroot
