// winroot's file-area sub-commands: init, path, reg, ini.
#include <cstdio>

#include "base/errors.h"
#include "base/text.h"
#include "commands.h"
#include "fs/paths.h"

namespace winroot {

namespace {

// The names of the errors the file area reports, for messages a person reads.
const char* errorName(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return "ERROR_FILE_NOT_FOUND";
    case ERROR_PATH_NOT_FOUND: return "ERROR_PATH_NOT_FOUND";
    case ERROR_ACCESS_DENIED: return "ERROR_ACCESS_DENIED";
    case ERROR_INVALID_HANDLE: return "ERROR_INVALID_HANDLE";
    case ERROR_INVALID_PARAMETER: return "ERROR_INVALID_PARAMETER";
    case ERROR_INVALID_NAME: return "ERROR_INVALID_NAME";
    case ERROR_ALREADY_EXISTS: return "ERROR_ALREADY_EXISTS";
    case ERROR_MORE_DATA: return "ERROR_MORE_DATA";
    case ERROR_NO_MORE_ITEMS: return "ERROR_NO_MORE_ITEMS";
    case ERROR_INVALID_DATA: return "ERROR_INVALID_DATA";
    default: return nullptr;
    }
}

// Prints the error's name (or number) and gives the failure exit code.
int reportError(DWORD code)
{
    if (const char* name = errorName(code)) std::printf("%s\n", name);
    else std::printf("error %u\n", static_cast<unsigned>(code));
    return 1;
}

int runInit(const Args&)
{
    if (!ps::fs::initRoot()) return reportError(GetLastError());
    std::printf("%s\n", ps::fs::root().c_str());
    return 0;
}

int runPath(const Args& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: winroot path WINPATH\n");
        return 2;
    }
    DWORD error = 0;
    auto host = ps::fs::toHostPath(ps::to_utf16(args[0]), &error);
    if (!host) return reportError(error);
    std::printf("%s\n", host->c_str());
    return 0;
}

}  // namespace

void addFileCommands(Commands& commands)
{
    commands["init"] = {"init                 create the root's Windows places and print the root", runInit};
    commands["path"] = {"path WINPATH         print the host path of a Windows path (or the refusal)", runPath};
}

void addFileDemo(std::vector<std::function<bool()>>&) {}

}  // namespace winroot
