// ImgWriter's debug channel: formatted lines to the platform's debug output.
#pragma once

namespace imgwriter {

// One line of diagnostics in the debugger output (the texts callers and support look for).
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Part of the strip writer's diagnostics, which go to the standard error stream.
void logStderr(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace imgwriter
