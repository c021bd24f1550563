// The command interpreter's batch runner, as far as scripts of this system use it: labels, "del" of
// one file and "if exist ... goto" loops.
#pragma once

#include <string>
#include <string_view>

namespace cmd {

// Runs the script text line by line. Lines end at LF or CRLF; blanks around a line are padding. The
// forms known: ":NAME", `del "P"` (one file; a folder or a missing file is left and the run goes on),
// `if exist "P" goto NAME` (each jump back waits 100 ms on the clock) and an empty line. Each line run
// goes to the debug output; any other line, an unknown label or a path outside the root ends the run
// with a line saying so. 0 when the run reached the end, else 1.
int runBatchText(std::string_view text);

// Reads the script through the path layer and runs it; 1 when it cannot be read.
int runBatchFile(std::u16string_view windowsPath);

}  // namespace cmd
