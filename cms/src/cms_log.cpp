// Formats the library's messages and hands them to the debugger output.
#include "cms_log.h"

#include <cstdarg>
#include <cstdio>

#include "base/debug_channel.h"
#include "base/text.h"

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
    // Every message is ASCII, so widening is a copy.
    WCHAR wide[kChars];
    for (int i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(narrow[i]);
    wide[length] = 0;
    kChannel.print(ps::to_utf8(ps::wview(wide)));
}

}  // namespace cms
