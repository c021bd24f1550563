// The library's diagnostics: every log text goes to the debugger output, none to a file.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

// Formats into 256 bytes (a longer message is cut, always terminated) and sends it with OutputDebugStringA.
[[gnu::format(printf, 1, 2)]] void DebugPrintA(const char* format, ...);
// The same with 256 UTF-16 units and OutputDebugStringW. The format takes the narrow conversions of
// printf: "%s" is a UTF-8 argument (callers convert wide texts with scanlink::utf8).
void DebugPrintW(const WCHAR* format, ...);

namespace scanlink {
std::string utf8(std::u16string_view text);
}
