// The query code's debug logger.
#include "statusmonitor/sm_trace.h"

#include <cstdarg>
#include <cstdio>

#include "base/debug.h"

// Formats one line into a 1024-byte buffer, cutting longer text, and drops messages with a level
// above 7.
void SMTrace(int level, const char* format, ...)
{
    if (level > 7) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    OutputDebugStringA(buffer);
}
