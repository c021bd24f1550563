// CommandLineToArgvW's splitting rules and the quoting that reads back through them.
#include "process/command_line.h"

#include <cstring>

#include "base/errors.h"
#include "base/text.h"
#include "memory/global_memory.h"

namespace ps::process {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::u16string> splitCommandLine(std::u16string_view line)
{
    std::vector<std::u16string> args;
    size_t i = 0, n = line.size();

    // The program name: a path cannot hold a quote, so none is escaped and backslashes stay.
    std::u16string program;
    if (i < n && line[i] == u'"') {
        ++i;
        while (i < n && line[i] != u'"') program += line[i++];
        if (i < n) ++i;
    } else {
        while (i < n && !isBlank(line[i])) program += line[i++];
    }
    args.push_back(std::move(program));

    while (i < n && isBlank(line[i])) ++i;
    while (i < n) {
        std::u16string arg;
        int quotes = 0;        // 0 outside quotes, 1 inside; 2 just after a closing quote
        size_t backslashes = 0;
        while (i < n && !(isBlank(line[i]) && quotes == 0)) {
            char16_t c = line[i];
            if (c == u'\\') {
                arg += c;
                ++backslashes;
                ++i;
                continue;
            }
            if (c != u'"') {
                arg += c;
                backslashes = 0;
                ++i;
                continue;
            }
            if (backslashes % 2 == 0) {
                arg.erase(arg.size() - backslashes / 2);  // 2n backslashes give n; the quote toggles quoting
                ++quotes;
            } else {
                arg.erase(arg.size() - backslashes / 2 - 1);  // 2n+1 give n and a literal quote
                arg += u'"';
            }
            backslashes = 0;
            ++i;
            // A run of quotes: every third one counted from the opening quote is a literal quote.
            while (i < n && line[i] == u'"') {
                if (++quotes == 3) {
                    arg += u'"';
                    quotes = 0;
                }
                ++i;
            }
            if (quotes == 2) quotes = 0;
        }
        args.push_back(std::move(arg));
        while (i < n && isBlank(line[i])) ++i;
    }
    return args;
}

std::u16string quoteArgument(std::u16string_view argument)
{
    if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos) return std::u16string(argument);
    std::u16string out = u"\"";
    size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped; elsewhere they stay as they are.
        out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        out += c;
        backslashes = 0;
    }
    out.append(backslashes * 2, u'\\');  // before the closing quote
    out += u'"';
    return out;
}

std::u16string commandTail(std::u16string_view line)
{
    size_t i = 0;
    if (!line.empty() && line[0] == u'"') {
        size_t close = line.find(u'"', 1);
        i = close == std::u16string_view::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && line[i] != u' ' && line[i] != u'\t') ++i;
    }
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    return std::u16string(line.substr(i));
}

}  // namespace ps::process

extern "C" LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* argumentCount)
{
    if (!commandLine || !argumentCount) return ps::fail<LPWSTR*>(nullptr, ERROR_INVALID_PARAMETER);
    std::vector<std::u16string> args;
    if (*commandLine == 0) {
        // An empty line stands for the program itself.
        auto own = ps::process::splitCommandLine(GetCommandLineW());
        args.push_back(own.empty() ? std::u16string() : own[0]);
    } else {
        args = ps::process::splitCommandLine(ps::wview(commandLine));
    }
    size_t pointers = (args.size() + 1) * sizeof(LPWSTR);
    size_t characters = 0;
    for (auto& a : args) characters += a.size() + 1;
    auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, pointers + characters * sizeof(WCHAR)));
    if (!block) return ps::fail<LPWSTR*>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    auto* argv = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<WCHAR*>(block + pointers);
    for (size_t i = 0; i < args.size(); ++i) {
        argv[i] = text;
        std::memcpy(text, args[i].data(), args[i].size() * sizeof(WCHAR));
        text[args[i].size()] = 0;
        text += args[i].size() + 1;
    }
    argv[args.size()] = nullptr;
    *argumentCount = static_cast<int>(args.size());
    return argv;
}
