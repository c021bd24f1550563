// The library's debugger output: every step and refusal as a wide "cms: " line.
#pragma once

namespace cms {

// Formats into 256 wide characters, as the callers' debug viewers expect, and writes the line.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace cms
