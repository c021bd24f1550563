// Command lines: the Windows splitting rules, quoting for the way back, and the process's own line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

extern "C" {
// The exact command line the process was started with (byte for byte what its starter passed).
LPWSTR GetCommandLineW();
LPSTR GetCommandLineA();
// One block (free it with LocalFree): the argument pointers, a null, then the arguments. An empty
// line gives the program's own path. Null with ERROR_INVALID_PARAMETER for a null line or count.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* argumentCount);
}

namespace ps::process {

// The split CommandLineToArgvW makes. The program name token ends at the next quote when it starts
// with one, else at the first blank, and backslashes in it are literal. The other arguments follow
// the C runtime rules: blanks separate outside quotes; 2n backslashes before a quote give n and the
// quote toggles quoting, 2n+1 give n and a literal quote; a quote just after a closing quote is literal.
std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine);

// An argument written so splitCommandLine reads it back unchanged (not for the program name token).
std::u16string quoteArgument(std::u16string_view argument);

// The arguments as the start-up code hands them to a program: the line after the program's token (as
// splitCommandLine ends it) and the blanks that follow it, unchanged.
std::u16string commandTail(std::u16string_view commandLine);

}  // namespace ps::process
