// The fake printer's script: per command word, how its answer departs from what the device state gives.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace fakeprinter {

// One line per command: "<command hex> key=value ... flag ...", "#" starts a comment. Keys: echo,
// data (cmdData), length (announced payload length), value (offset 8), status (offset 10), payload
// (hex bytes), stall (ms before answering), before (replies sent ahead of the answer, comma-separated:
// "ff80" read again, "ffee" with its 10 unread bytes, "ff21:N" announcing and sending N bytes, "ff0f"
// with its 240 bytes); flags: close (hang up without answering), silent (never answer, keep the
// connection open).
struct StrayReply {
    WORD command = 0;
    WORD length = 0;  // bytes that follow its header
};
struct ScriptRule {
    std::vector<StrayReply> before;
    std::optional<WORD> echo;
    std::optional<WORD> data;
    std::optional<WORD> length;
    std::optional<WORD> value;
    std::optional<WORD> status;
    std::optional<std::vector<BYTE>> payload;
    DWORD stallMs = 0;
    bool closeEarly = false;
    bool silent = false;
};

class Script {
public:
    // Nullopt with `error` naming the line and the fault.
    static std::optional<Script> parse(std::string_view text, std::string& error);

    void set(WORD command, ScriptRule rule) { rules_[command] = std::move(rule); }
    const ScriptRule* find(WORD command) const;

private:
    std::map<WORD, ScriptRule> rules_;
};

// Hex text ("00acff83", blanks allowed) to bytes; nullopt for an odd count or a non-hex character.
std::optional<std::vector<BYTE>> fromHex(std::string_view text);
std::string toHex(const BYTE* data, size_t size);

}  // namespace fakeprinter
