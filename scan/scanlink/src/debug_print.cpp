// DebugPrintA and DebugPrintW: bounded formatting into the debugger output.
#include "debug_print.h"

#include <cstdarg>
#include <cstdio>

#include "base/debug.h"
#include "base/text.h"

void DebugPrintA(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) text[0] = 0;
    OutputDebugStringA(text);
}

void DebugPrintW(const WCHAR* format, ...)
{
    // The host has no UTF-16 printf: format in UTF-8, then cut to 255 UTF-16 units.
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, ps::to_utf8(format).c_str(), args);
    va_end(args);
    if (n < 0) text[0] = 0;
    std::u16string wide = ps::to_utf16(text);
    if (wide.size() > 255) wide.resize(255);
    OutputDebugStringW(wide.c_str());
}

namespace scanlink {
std::string utf8(std::u16string_view text) { return ps::to_utf8(text); }
}  // namespace scanlink
