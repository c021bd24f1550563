// Stands in for the push-scan manager: one line to the debug sink with the exact command line it got.
#include <string>

#include "base/debug.h"
#include "process/command_line.h"

int main()
{
    std::u16string line = u"ScanRelay recorder: ";
    line += GetCommandLineW();
    line += u"\n";
    OutputDebugStringW(line.c_str());
    return 0;
}
