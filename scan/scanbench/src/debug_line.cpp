// ScanBench's diagnostic lines.
#include "debug_line.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "base/debug.h"
#include "base/text.h"

namespace scanbench {

// Formats a line in two passes, measuring it first and then filling a buffer of that length plus
// its zero, so no line is cut here; a format that fails to measure sends nothing to the debugger.
void debugLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length >= 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        OutputDebugStringA(text.data());
    }
    va_end(again);
}

std::string narrow(std::u16string_view text) { return ps::to_utf8(text); }

}  // namespace scanbench
