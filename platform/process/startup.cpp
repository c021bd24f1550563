// The process's own start-up state: its exact command line and the STARTUPINFOW its starter passed.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/text.h"
#include "fs/paths.h"
#include "launch_environment.h"
#include "process/command_line.h"
#include "process/process.h"

namespace ps::process {

namespace {

struct Startup {
    std::u16string commandLine;
    std::string commandLineA;
    STARTUPINFOW info{};
};

std::vector<std::string> hostArguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// The line a CreateProcessW starter passed, if it still belongs to this process: a variable inherited
// by a program started some other way would not match the argument vector.
std::u16string passedCommandLine(const std::vector<std::string>& host)
{
    const char* passed = std::getenv(kCommandLineVariable);
    if (!passed) return {};
    std::u16string line = to_utf16(passed);
    auto split = splitCommandLine(line);
    if (split.size() != std::max<size_t>(host.size(), 1)) return {};
    for (size_t i = 1; i < split.size(); ++i)
        if (split[i] != to_utf16(host[i])) return {};
    return line;
}

Startup makeStartup()
{
    Startup s;
    auto host = hostArguments();
    s.commandLine = passedCommandLine(host);
    if (s.commandLine.empty()) {
        // Started from a host shell: the program's Windows name, then its arguments quoted.
        s.commandLine = u"\"" + ownProgramPath() + u"\"";
        for (size_t i = 1; i < host.size(); ++i) s.commandLine += u" " + quoteArgument(to_utf16(host[i]));
    }
    s.commandLineA = to_utf8(s.commandLine);
    s.info.cb = sizeof(STARTUPINFOW);
    if (const char* show = std::getenv(kShowWindowVariable)) {
        s.info.dwFlags |= STARTF_USESHOWWINDOW;
        s.info.wShowWindow = static_cast<WORD>(std::strtoul(show, nullptr, 10));
    }
    return s;
}

Startup& startup()
{
    static auto* s = new Startup(makeStartup());  // never destroyed: callers keep the pointers
    return *s;
}

}  // namespace

}  // namespace ps::process

extern "C" LPWSTR GetCommandLineW() { return ps::process::startup().commandLine.data(); }
extern "C" LPSTR GetCommandLineA() { return ps::process::startup().commandLineA.data(); }

extern "C" void GetStartupInfoW(LPSTARTUPINFOW startupInfo)
{
    if (startupInfo) *startupInfo = ps::process::startup().info;
}
