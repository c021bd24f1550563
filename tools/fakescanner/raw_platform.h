// The raw platform: plays a script of transfers, waits and failures on every connection.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "harness.h"

namespace fakescanner {

struct Step {
    enum Kind { Recv, Send, SendZlp, Sleep, Fail, Close, Unplug, Event } kind;
    uint64_t number = 0;        // recv N, sleep MS, fail ERROR
    std::vector<uint8_t> bytes;  // send HEX, event HEX
};

// One step a line; "#" starts a comment. nullopt with the line's fault in `error`.
std::optional<std::vector<Step>> parseScript(const std::string& text, std::string& error);

class RawPlatform : public Platform {
public:
    explicit RawPlatform(std::vector<Step> steps) : steps_(std::move(steps)) {}
    void play(Link& link) override;

private:
    std::vector<Step> steps_;
};

}  // namespace fakescanner
