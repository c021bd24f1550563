// ImgWriter's debug channel.
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/debug.h"

namespace imgwriter {

void log(const char* fmt, ...)
{
    char line[1024];
    va_list args;
    va_start(args, fmt);
    // At most 1021 characters survive, because the 1022 bytes allowed include the terminator;
    // longer texts are cut. The prefix and newline are added outside that limit.
    std::vsnprintf(line, sizeof line - 2, fmt, args);
    va_end(args);
    std::string text = "ImgWriter: ";
    text += line;
    text += '\n';
    ps::debug::write(text);
}

void logStderr(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
}

}  // namespace imgwriter
