// ScanBench's diagnostic lines: printf-formatted text to the debugger output.
#pragma once

#include <string>

namespace scanbench {

[[gnu::format(printf, 1, 2)]] void debugLine(const char* format, ...);

// UTF-8 of a wide text, for "%s" in a diagnostic line.
std::string narrow(std::u16string_view text);

}  // namespace scanbench
