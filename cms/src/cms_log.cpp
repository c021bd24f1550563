// Formats the library's messages and hands them to the debugger output.
#include "cms_log.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "base/debug_channel.h"

namespace cms {

namespace {
constexpr ps::debug::Channel kChannel("cms");
}

void logLine(const char* format, ...)
{
    constexpr int kChars = 256;
    char narrow[kChars];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(narrow, sizeof narrow, format, args);
    va_end(args);
    if (length < 0) return;
    if (length >= kChars) length = kChars - 1;
    // Every message is ASCII, so it is its own UTF-8.
    kChannel.print(std::string_view(narrow, static_cast<size_t>(length)));
}

}  // namespace cms
