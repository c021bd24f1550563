// A mail program for ScanBench's tests: appends "mail <its exact command line>" and "mailshow <flags>
// <show>" (how it was asked to appear) to the twainjob log, then ends.
#include <cstdlib>
#include <fstream>

#include "base/text.h"
#include "process/command_line.h"
#include "process/process.h"

int main()
{
    const char* log = std::getenv("PRINTSUITE_TWAINSIM_LOG");
    if (!log) return 1;
    STARTUPINFOW startup{};
    GetStartupInfoW(&startup);
    std::ofstream(log, std::ios::app) << "mail " << ps::to_utf8(GetCommandLineW()) << "\nmailshow "
                                      << startup.dwFlags << " " << startup.wShowWindow << "\n";
    return 0;
}
