// The platform-N fake scanner: answers 12-byte-header requests, keeps the job settings it is sent and
// streams its pages band by band after an image request, with a script of misbehaviours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace fakescanner {

struct ScriptN {
    struct StatusRule {
        uint16_t opcode = 0;
        uint16_t word = 0;
        uint64_t times = 0;  // 0: every time
    };
    std::vector<StatusRule> statuses;          // status OPCODE WORD [TIMES]
    uint32_t notReady = 0;                     // notready N: "Image is not ready!" N times before a page
    std::map<uint32_t, uint32_t> abortBand;   // abort-band PAGE CAUSE: an abort message among the page's bytes
    std::map<uint32_t, uint32_t> abortReply;  // abort-reply PAGE CAUSE: an abort reply instead of the page
    uint32_t duplexAfter = 0, duplexRounds = 0;  // manual-duplex AFTER_PAGE ROUNDS
    bool endInWait = false;                    // the manual-duplex wait ends with "Scanning end!"
    bool silent = false;                       // no request is ever answered
    bool close = false;                        // the connection is closed at the image request
};

// One rule a line; "#" starts a comment. nullopt with the line's fault in `error`.
std::optional<ScriptN> parseScriptN(const std::string& text, std::string& error);

struct PageN {
    uint8_t dataType = 0;  // 0 RGB, 6 grey, 14 JPEG
    uint32_t width = 0, height = 0, bytesPerPixel = 3;
    std::vector<uint8_t> bytes;  // the pixels, or the JPEG file
};

// A P6 page (RGB), a P5 page (grey) or a ".jpg" file; nullopt with the fault in `error`.
std::optional<PageN> loadPageN(const std::filesystem::path& file, std::string& error);

class PlatformN : public Platform {
public:
    PlatformN(ScriptN script, std::vector<PageN> pages, std::optional<uint8_t> dataType, uint32_t rows)
        : script_(std::move(script)), pages_(std::move(pages)), dataType_(dataType), rows_(rows)
    {
    }
    void play(Link& link) override;

private:
    ScriptN script_;
    std::vector<PageN> pages_;
    std::optional<uint8_t> dataType_;
    uint32_t rows_;
};

}  // namespace fakescanner
