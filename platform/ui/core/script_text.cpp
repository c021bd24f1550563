// Quoted strings of the text scripts, one reader for every script format.
#include "ui/script_text.h"

#include <charconv>
#include <cstdint>

#include "base/text.h"

namespace ps::ui::script_text {

namespace {

void appendCodePoint(std::string& out, uint32_t c)
{
    std::u16string units;
    if (c >= 0x10000) {
        // U+1F600 leaves 0xF600 here, which splits into the pair 0xD83D and 0xDE00.
        c -= 0x10000;
        units = {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
    } else {
        units = {static_cast<char16_t>(c)};
    }
    out += ps::to_utf8(units);
}

std::nullopt_t failure(std::string* error, std::string what)
{
    if (error) *error = std::move(what);
    return std::nullopt;
}

}  // namespace

// Expects at just past the opening quote; on success it ends just past the closing one.
std::optional<std::string> readQuoted(std::string_view line, size_t& at, std::string* error)
{
    std::string text;
    while (at < line.size()) {
        char c = line[at++];
        if (c == '"') return text;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (at >= line.size()) return failure(error, "a string ends in a backslash");
        char e = line[at++];
        switch (e) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u': {
            size_t close = line.find('}', at);
            // The brace and at most six digits fit, so {10FFFF} has a distance of exactly 7.
            if (at >= line.size() || line[at] != '{' || close == std::string_view::npos || close - at > 7)
                return failure(error, "\\u needs {HEX}");
            uint32_t code = 0;
            auto [end, ec] = std::from_chars(line.data() + at + 1, line.data() + close, code, 16);
            if (ec != std::errc() || end != line.data() + close || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
                return failure(error, "\\u{...} is no character");
            appendCodePoint(text, code);
            at = close + 1;
            break;
        }
        default: return failure(error, std::string("unknown escape \\") + e);
        }
    }
    return failure(error, "unterminated string");
}

}  // namespace ps::ui::script_text
