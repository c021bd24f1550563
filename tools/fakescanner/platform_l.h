// The platform-L fake USB scanner: answers 8-byte-header requests, keeps the job setting it is sent
// and streams its pages as data messages after the start-scan message, with a script of device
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

struct ScriptL {
    struct StatusRule {
        uint16_t message = 0;
        uint16_t word = 0;
        uint64_t times = 0;  // 0: every time
    };
    std::vector<StatusRule> statuses;   // status MESSAGE WORD [TIMES]: the reply's last word
    std::map<uint16_t, uint16_t> wrong;  // wrong-reply MESSAGE OTHER: the reply names another message
    uint32_t jamAt = 0;                 // jam PAGE: event 5 instead of that page's end
};

// One rule a line; "#" starts a comment. nullopt with the line's fault in `error`.
std::optional<ScriptL> parseScriptL(const std::string& text, std::string& error);

class PlatformL : public Platform {
public:
    // Pages as loadPageN reads them (P5 or P6); `chunk` image bytes go in one data message.
    PlatformL(ScriptL script, std::vector<PageN> pages, uint32_t chunk)
        : script_(std::move(script)), pages_(std::move(pages)), chunk_(chunk)
    {
    }
    void play(Link& link) override;

private:
    ScriptL script_;
    std::vector<PageN> pages_;
    uint32_t chunk_;
};

}  // namespace fakescanner
