// The raw platform's script.
#include "raw_platform.h"

#include <chrono>
#include <thread>

namespace fakescanner {

// Reads a script of transfer steps and carries it out on a link, with no protocol of its own.
// parseScript turns each good line into one Step and yields no steps at all if reading fails;
// RawPlatform::play then runs them in order, ending early when a transfer fails or a step closes
// or unplugs. What the host sends is counted but not looked at.
std::optional<std::vector<Step>> parseScript(const std::string& text, std::string& error)
{
    std::vector<Step> steps;
    bool read = readScriptLines(text, error, [&](const std::vector<std::string>& words) -> const char* {
        if (words.size() > 2) return "too many words";
        const std::string& verb = words[0];
        const std::string argument = words.size() == 2 ? words[1] : std::string();
        auto count = [&](uint64_t& out) {
            if (argument.empty() || argument.find_first_not_of("0123456789") != std::string::npos || argument.size() > 12)
                return false;
            out = std::stoull(argument);
            return true;
        };
        // Close is only a start value: each branch below sets the kind or rejects the line.
        Step step{Step::Close, 0, {}};
        if (verb == "recv" || verb == "sleep" || verb == "fail") {
            step.kind = verb == "recv" ? Step::Recv : verb == "sleep" ? Step::Sleep : Step::Fail;
            if (!count(step.number)) return "needs a decimal number";
        } else if (verb == "send" || verb == "event") {
            step.kind = verb == "send" ? Step::Send : Step::Event;
            // An empty send is refused; a zero-length transfer has its own verb, send-zlp.
            if (argument.empty() || argument.size() % 2) return "needs an even number of hex digits";
            for (size_t i = 0; i < argument.size(); i += 2) {
                // Both digits are tested first because stoi would accept a sign and throw on other
                // letters. The argument 1bff becomes the bytes 0x1B and 0xFF.
                auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); };
                if (!digit(argument[i]) || !digit(argument[i + 1])) return "not hex";
                step.bytes.push_back(static_cast<uint8_t>(std::stoi(argument.substr(i, 2), nullptr, 16)));
            }
        } else if (verb == "send-zlp" || verb == "close" || verb == "unplug") {
            if (!argument.empty()) return "takes no argument";
            step.kind = verb == "send-zlp" ? Step::SendZlp : verb == "close" ? Step::Close : Step::Unplug;
        } else {
            return "unknown step";
        }
        steps.push_back(std::move(step));
        return nullptr;
    });
    if (!read) return std::nullopt;
    return steps;
}

void RawPlatform::play(Link& link)
{
    for (const auto& step : steps_) {
        switch (step.kind) {
        case Step::Recv: {
            // Host transfers until N bytes have come.
            uint64_t got = 0;
            // Each receive asks only for what is missing: after 8 of 20 bytes it asks for 12. A
            // count of 0 passes at once.
            while (got < step.number) {
                auto bytes = link.receive(step.number - got);
                if (!bytes) return;
                got += bytes->size();
            }
            break;
        }
        case Step::Send:
            if (!link.send(step.bytes)) return;
            break;
        case Step::Event:
            if (!link.sendEvent(step.bytes)) return;
            break;
        case Step::SendZlp:
            if (!link.send({})) return;
            break;
        case Step::Sleep: std::this_thread::sleep_for(std::chrono::milliseconds(step.number)); break;
        case Step::Fail: link.failNext(static_cast<uint32_t>(step.number)); break;
        case Step::Close: return;
        case Step::Unplug:
            // Only this flag sets the step apart from close, so it must be set before returning.
            unplug_ = true;
            return;
        }
    }
    // Reached only when the steps run out; close, unplug and a failed transfer return without
    // draining.
    link.drain();
}

}  // namespace fakescanner
