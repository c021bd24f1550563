// The platform-K fake USB scanner: answers the lock tasks on pipe pair 1 and the binary messages on pipe
// pair 2 with their reply data and status blocks, and hands out its JPEG pages in the pieces asked
// for, with a script of device conditions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "platform_n.h"

namespace fakescanner {

struct ScriptK {
    struct StatusRule {
        uint32_t message = 0;
        uint8_t code = 0;
        uint64_t times = 0;  // 0: every time
    };
    std::vector<StatusRule> statuses;  // status MSG CODE [TIMES]: the reply to MSG carries CODE
    bool busy = false;                 // busy: the lock is refused
    std::optional<uint32_t> waking;    // waking COUNT: the first lock answered "waking" with COUNT
    uint32_t noImage = 0;              // noimage N: the first N header requests find no image ready
    bool empty = false;                // empty: no paper in the feeder
    std::optional<uint32_t> badTag;    // tag BAD: status blocks carry BAD as their tag
};

// One rule a line; "#" starts a comment. nullopt with the line's fault in `error`.
std::optional<ScriptK> parseScriptK(const std::string& text, std::string& error);

struct OptionsK {
    uint8_t kind = 2;       // inquiry byte 220
    uint32_t chunk = 4096;  // the image chunk size of the scan-begin reply
    bool quillo = false;    // the inquiry has 257 bytes
};

class PlatformK : public Platform {
public:
    // Pages as loadPageN reads them: ".jpg" files, sent as they are.
    PlatformK(ScriptK script, std::vector<PageN> pages, OptionsK options)
        : script_(std::move(script)), pages_(std::move(pages)), options_(options)
    {
    }
    void play(Link& link) override;

private:
    ScriptK script_;
    std::vector<PageN> pages_;
    OptionsK options_;
};

}  // namespace fakescanner
