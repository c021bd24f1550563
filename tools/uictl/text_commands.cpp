// uictl utf8 and uictl heading: the UTF-8 check and the package heading text.
#include <cstdio>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "base/text.h"
#include "commands.h"
#include "uicontrols/heading_text.h"
#include "uicontrols/utf8_check.h"

namespace {

std::optional<std::vector<unsigned char>> parseHex(const std::string& text)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return bytes;
}

pugi::xml_document g_setupCfg;
const pugi::xml_document* setupCfg() { return &g_setupCfg; }

}  // namespace

// One line per argument: "<result> <position> <message>", the message only for ill-formed data.
int utf8Command(std::span<char*> args)
{
    for (char* arg : args) {
        std::optional<std::vector<unsigned char>> bytes = parseHex(arg);
        if (!bytes)
            return usageError(std::string("not a byte string in hex: \"") + arg + "\"");
        const char* message = nullptr;
        int position = 0;
        int result = IsValidUtf8(bytes->data(), static_cast<int>(bytes->size()), &message, &position);
        if (message)
            std::printf("%d %d %s\n", result, position, message);
        else
            std::printf("%d %d\n", result, position);
    }
    return 0;
}

// The heading text of a SetupCFG file, as setup reads it at its start.
int headingCommand(std::span<char*> args)
{
    if (args.size() != 1)
        return usageError("heading takes one SetupCFG file");
    pugi::xml_parse_result parsed = g_setupCfg.load_file(args[0]);
    if (!parsed)
        return usageError(std::string(args[0]) + ": " + parsed.description());
    ps::uicontrols::setSetupCfgSource(&setupCfg);
    ReadHeadingText();
    std::printf("%s\n", ps::to_utf8(ps::wview(GetHeadingText())).c_str());
    return 0;
}
