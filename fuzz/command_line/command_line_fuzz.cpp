// CommandLineToArgvW over arbitrary command lines (UTF-16LE input): the split never fails or runs past
// the line, and quoting its arguments back into a line gives the same split.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "process/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Command lines are at most 32,767 characters on the platform; longer input only slows the search.
    if (size > 65'536) return 0;
    std::u16string line;
    for (size_t i = 0; i + 1 < size; i += 2) line += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    auto args = ps::process::splitCommandLine(line);
    if (args.empty()) std::abort();
    size_t characters = 0;
    for (const auto& a : args) characters += a.size();
    if (characters > line.size()) std::abort();

    std::u16string again = u"prog";
    for (size_t i = 1; i < args.size(); ++i) again += u" " + ps::process::quoteArgument(args[i]);
    auto split = ps::process::splitCommandLine(again);
    if (split.size() != args.size()) std::abort();
    for (size_t i = 1; i < args.size(); ++i)
        if (split[i] != args[i]) std::abort();
    return 0;
}
