// echoargs: reports its command line, its split, its argument vector and its start-up state to the
// debug sink in one write, then exits with its argument count ("--wait" first: waits for ever).
#include <cstring>
#include <string>

#include "base/debug.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/folders.h"
#include "memory/global_memory.h"
#include "process/command_line.h"
#include "process/process.h"

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--wait") == 0) Sleep(INFINITE);
    std::string out = "cmdline=" + ps::to_utf8(GetCommandLineW()) + "\n";
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) out += "split=" + ps::to_utf8(split[i]) + "\n";
    LocalFree(split);
    for (int i = 1; i < argc; ++i) out += std::string("argv=") + argv[i] + "\n";
    STARTUPINFOW startup{};
    GetStartupInfoW(&startup);
    if (startup.dwFlags & STARTF_USESHOWWINDOW) out += "show=" + std::to_string(startup.wShowWindow) + "\n";
    SYSTEMTIME now{};
    GetLocalTime(&now);
    out += "year=" + std::to_string(now.wYear) + "\n";
    WCHAR folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    out += "folder=" + ps::to_utf8(folder) + "\n";
    OutputDebugStringA(out.c_str());
    return argc - 1;
}
