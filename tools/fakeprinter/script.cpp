// Reading the fake printer's script and the hex texts it and the log use.
#include "script.h"

#include <charconv>
#include <sstream>

namespace fakeprinter {
namespace {

// Value of one hex digit in either case, or -1, which no digit can give.
int nibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decimal unless "0x" is followed by at least one character; a bare "0x" stays decimal and fails
// at the "x". Empty text, a sign, trailing characters and values too large for a DWORD all give
// nullopt, because from_chars must consume the whole text without an error.
std::optional<DWORD> number(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    DWORD value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<WORD> word(std::string_view text)
{
    auto value = number(text);
    // 0xFFFF passes and 0x10000 is refused, so the cast never cuts off bits.
    if (!value || *value > 0xFFFF) return std::nullopt;
    return static_cast<WORD>(*value);
}

}  // namespace

// Blanks are skipped wherever they stand, even between the two digits of a byte. Empty text is
// valid and gives no bytes.
std::optional<std::vector<BYTE>> fromHex(std::string_view text)
{
    std::vector<BYTE> bytes;
    // The first digit of a pair waits here; -1 means that no pair is open.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        int n = nibble(c);
        if (n < 0) return std::nullopt;
        if (high < 0) {
            high = n;
        } else {
            // For "ac" high is 10 and n is 12, so 10 << 4 | 12 gives 172, which is 0xAC.
            bytes.push_back(static_cast<BYTE>(high << 4 | n));
            high = -1;
        }
    }
    // A digit still waiting means an odd count.
    if (high >= 0) return std::nullopt;
    return bytes;
}

std::string toHex(const BYTE* data, size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}

// The pointer leads into the script's own map, so it is good only while the script lives and is
// not assigned to or moved from. Null means the command has no rule.
const ScriptRule* Script::find(WORD command) const
{
    auto it = rules_.find(command);
    return it == rules_.end() ? nullptr : &it->second;
}

// All or nothing: the first bad line sets the error and drops the rules read so far. Text with
// only blank lines and comments gives an empty script.
std::optional<Script> Script::parse(std::string_view text, std::string& error)
{
    Script script;
    std::istringstream lines{std::string(text)};
    std::string line;
    for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string commandText;
        // The loop header still counts a skipped line, so error messages keep the file's
        // numbering.
        if (!(words >> commandText)) continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return std::nullopt;
        };
        // Command words are hex with or without the prefix: "10" means 0x10, that is 16.
        auto command = word(commandText.starts_with("0x") ? commandText : "0x" + commandText);
        if (!command) return fail("\"" + commandText + "\" is not a command word");
        ScriptRule rule;
        for (std::string item; words >> item;) {
            // Without "=" the whole item becomes the key and the value is empty. The flags further
            // down test for the missing "=", so "close" is accepted and "close=1" is not.
            auto equals = item.find('=');
            std::string key = item.substr(0, equals);
            std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
            std::optional<WORD>* field = key == "echo" ? &rule.echo : key == "data" ? &rule.data : key == "length" ? &rule.length
                                       : key == "value" ? &rule.value : key == "status" ? &rule.status : nullptr;
            if (field) {
                // Only length defaults to decimal: "length=10" is 10, while "data=10" is 0x10,
                // that is 16.
                auto parsed = word(value.starts_with("0x") || key == "length" ? value : "0x" + value);
                if (!parsed) return fail("bad value for " + key);
                *field = parsed;
            } else if (key == "payload") {
                // Items are split at blanks, so the hex must be written without any. "payload="
                // gives a payload that is set but empty, which differs from one left unset.
                auto bytes = fromHex(value);
                if (!bytes) return fail("payload is not hex");
                rule.payload = std::move(*bytes);
            } else if (key == "before") {
                std::istringstream items(value);
                for (std::string stray; std::getline(items, stray, ',');) {
                    auto colon = stray.find(':');
                    auto strayWord = word("0x" + stray.substr(0, colon));
                    // Without a colon the length is 0; with one it is read like the length key, so
                    // "ff21:16" announces 16 bytes.
                    std::optional<WORD> length = colon == std::string::npos ? std::optional<WORD>(0) : word(stray.substr(colon + 1));
                    if (!strayWord || !length) return fail("bad stray reply \"" + stray + "\"");
                    WORD fixed = *strayWord == 0xFFEE ? 10 : *strayWord == 0xFF0F ? 240 : 0;
                    // Ff21 and ff80 are named here because their fixed size is 0, the same value
                    // that marks an unknown word.
                    if (*strayWord != 0xFF21 && *strayWord != 0xFF80 && fixed == 0) return fail("no stray reply \"" + stray + "\"");
                    if (colon != std::string::npos && *strayWord != 0xFF21) return fail("only ff21 takes a length");
                    rule.before.push_back({*strayWord, *strayWord == 0xFF21 ? *length : fixed});
                }
            } else if (key == "stall") {
                auto ms = number(value);
                if (!ms) return fail("bad stall");
                rule.stallMs = *ms;
            } else if (key == "close" && equals == std::string::npos) {
                rule.closeEarly = true;
            } else if (key == "silent" && equals == std::string::npos) {
                rule.silent = true;
            } else {
                return fail("unknown item \"" + item + "\"");
            }
        }
        // A second line for the same command replaces the first rule whole; the two are not
        // merged.
        script.set(*command, std::move(rule));
    }
    return script;
}

}  // namespace fakeprinter
