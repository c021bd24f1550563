// The raw platform's script.
#include "raw_platform.h"

#include <chrono>
#include <sstream>
#include <thread>

namespace fakescanner {

std::optional<std::vector<Step>> parseScript(const std::string& text, std::string& error)
{
    std::vector<Step> steps;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string verb, argument, extra;
        if (!(words >> verb)) continue;
        words >> argument;
        auto fault = [&](const char* why) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        if (words >> extra) return fault("too many words");
        auto count = [&](uint64_t& out) {
            if (argument.empty() || argument.find_first_not_of("0123456789") != std::string::npos || argument.size() > 12)
                return false;
            out = std::stoull(argument);
            return true;
        };
        Step step{Step::Close};
        if (verb == "recv" || verb == "sleep" || verb == "fail") {
            step.kind = verb == "recv" ? Step::Recv : verb == "sleep" ? Step::Sleep : Step::Fail;
            if (!count(step.number)) return fault("needs a decimal number");
        } else if (verb == "send") {
            step.kind = Step::Send;
            if (argument.empty() || argument.size() % 2) return fault("needs an even number of hex digits");
            for (size_t i = 0; i < argument.size(); i += 2) {
                auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); };
                if (!digit(argument[i]) || !digit(argument[i + 1])) return fault("not hex");
                step.bytes.push_back(static_cast<uint8_t>(std::stoi(argument.substr(i, 2), nullptr, 16)));
            }
        } else if (verb == "send-zlp" || verb == "close" || verb == "unplug") {
            if (!argument.empty()) return fault("takes no argument");
            step.kind = verb == "send-zlp" ? Step::SendZlp : verb == "close" ? Step::Close : Step::Unplug;
        } else {
            return fault("unknown step");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

void RawPlatform::play(Link& link)
{
    for (const auto& step : steps_) {
        switch (step.kind) {
        case Step::Recv: {
            // Host transfers until N bytes have come.
            uint64_t got = 0;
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
        case Step::SendZlp:
            if (!link.send({})) return;
            break;
        case Step::Sleep: std::this_thread::sleep_for(std::chrono::milliseconds(step.number)); break;
        case Step::Fail: link.failNext(static_cast<uint32_t>(step.number)); break;
        case Step::Close: return;
        case Step::Unplug:
            unplug_ = true;
            return;
        }
    }
    link.drain();
}

}  // namespace fakescanner
