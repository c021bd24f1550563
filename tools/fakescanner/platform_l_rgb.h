// The fake L_RGB USB scanner: answers 10-byte-header requests with texts, reads the JSON job ticket it
// is sent, and streams its pages as a framed text-and-binary stream cut into payloads, with a script
// of device conditions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "platform_n.h"

namespace fakescanner {

struct ScriptLRgb {
    struct StatusRule {
        std::string key;    // as the status text spells it, e.g. adfPaperLoaded
        std::string value;  // true, false, or any JSON value
        uint64_t times = 0; // 0: every time
    };
    std::vector<StatusRule> statuses;  // status KEY VALUE [TIMES]: a member of the next status texts
    uint32_t cancelAt = 0;             // cancel PAGE: "JOBCANCEL" after that page's first block
    bool lock = false;                 // lock: data blocks start "LOCK=" instead of "BLOCK="
};

// One rule a line; "#" starts a comment. nullopt with the line's fault in `error`.
std::optional<ScriptLRgb> parseScriptLRgb(const std::string& text, std::string& error);

class PlatformLRgb : public Platform {
public:
    // Pages as loadPageN reads them (P5 or P6); the stream goes out in payloads of `chunk` bytes.
    PlatformLRgb(ScriptLRgb script, std::vector<PageN> pages, uint32_t chunk)
        : script_(std::move(script)), pages_(std::move(pages)), chunk_(chunk)
    {
    }
    void play(Link& link) override;

private:
    ScriptLRgb script_;
    std::vector<PageN> pages_;
    uint32_t chunk_;
};

}  // namespace fakescanner
