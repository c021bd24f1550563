// The platform-C fake scanner: answers 4-byte commands with 8-byte status replies, takes the scan-info
// block and sends the page it describes as data blocks of device lines, with a script of device
// conditions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "platform_n.h"

namespace fakescanner {

struct ScriptC {
    std::map<uint8_t, uint8_t> errors;  // error ID BYTE: command ID answered 'S' 15 with that error byte
    uint32_t stopPage = 0;              // stop PAGE: that page answered 'S' 1 instead of its data
    bool nextPageRule = false;          // nextpage WAITS ANSWER
    uint32_t nextPageWaits = 0;         // the next-page query answered "not yet" this many times,
    uint8_t nextPageAnswer = 0;         // then this (0 a next page, 1 none)
    bool oversize = false;              // a data header announcing 6 MiB, and nothing after it
    bool shortPage = false;             // half the page, then the end of page
    bool wrong = false;                 // a reply that is neither status nor data instead of the page
};

// One rule a line; "#" starts a comment. nullopt with the line's fault in `error`.
std::optional<ScriptC> parseScriptC(const std::string& text, std::string& error);

class PlatformC : public Platform {
public:
    // Pages as loadPageN reads them (P5 or P6): the sheets of a next-page job, in order.
    PlatformC(ScriptC script, std::vector<PageN> pages) : script_(std::move(script)), pages_(std::move(pages)) {}
    void play(Link& link) override;

private:
    ScriptC script_;
    std::vector<PageN> pages_;
};

}  // namespace fakescanner
