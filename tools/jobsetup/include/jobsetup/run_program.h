// Running another program of the suite (or an outside tool) from a tool: no shell between, the
// arguments passed as they are.
#pragma once

#include <string>
#include <vector>

namespace jobsetup {

// Runs `path` with `args` and waits for it. Its standard output goes to *output when given, else to
// ours. The exit status, 128 + the signal when a signal ended it, or -1 when it could not start.
int runProgram(const std::string& path, std::vector<std::string> args, std::string* output = nullptr);

}  // namespace jobsetup
