// Debug channels: the switches read from PRINTSUITE_DEBUG and the lines written through them.
#include "base/debug_channel.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/debug.h"

namespace ps::debug {

namespace {

// Decides for each channel and message class whether a debug line is wanted, and passes wanted
// lines to the debug sink. A switch text is parsed into an ordered list, which comes from the
// environment on first use and can be replaced at run time. Each query replays that list over the
// default classes under one mutex, and the line is written after the mutex is released.
constexpr unsigned bit(MessageClass c) { return 1u << static_cast<unsigned>(c); }

constexpr unsigned kAllClasses = bit(MessageClass::Err) | bit(MessageClass::Warn) | bit(MessageClass::Fixme) |
                                 bit(MessageClass::Trace) | bit(MessageClass::Print);
constexpr unsigned kDefaultClasses = kAllClasses & ~bit(MessageClass::Trace);

// Indexed by the numeric value of MessageClass and also turned into bits as 1u << i, so the order
// must match the enum.
constexpr std::string_view kClassNames[] = {"err", "warn", "fixme", "trace", "print"};

struct Switch {
    unsigned classes;
    std::string channel;  // "all" for every channel
    bool on;
};

std::vector<Switch> parse(std::string_view text)
{
    std::vector<Switch> switches;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        size_t sign = item.find_first_of("+-");
        // An item with no sign, or with nothing after it, is skipped and the rest of the list is
        // still read.
        if (sign == std::string_view::npos || sign + 1 == item.size()) continue;
        // With nothing before the sign the switch covers all classes, so "+foo" also turns on
        // Trace, which is off by default.
        unsigned classes = kAllClasses;
        if (sign > 0) {
            classes = 0;
            for (size_t i = 0; i < std::size(kClassNames); ++i)
                if (item.substr(0, sign) == kClassNames[i]) classes = 1u << i;
            if (!classes) continue;
        }
        switches.push_back(Switch{classes, std::string(item.substr(sign + 1)), item[sign] == '+'});
    }
    return switches;
}

struct Switches {
    std::mutex lock;
    std::vector<Switch> list;

    Switches()
    {
        if (const char* text = std::getenv("PRINTSUITE_DEBUG")) list = parse(text);
    }
};

Switches& switches()
{
    static auto* s = new Switches;  // never destroyed: static destructors may still log
    return *s;
}

}  // namespace

bool Channel::on(MessageClass messageClass) const
{
    Switches& s = switches();
    std::lock_guard guard(s.lock);
    // Later switches win: "-all,err+foo" leaves foo with Err alone, while "err+foo,-all" leaves it
    // with nothing.
    unsigned classes = kDefaultClasses;
    for (const Switch& sw : s.list)
        if (sw.channel == "all" || sw.channel == name_) classes = sw.on ? (classes | sw.classes) : (classes & ~sw.classes);
    return (classes & bit(messageClass)) != 0;
}

void Channel::message(MessageClass messageClass, std::string_view text) const
{
    if (!on(messageClass)) return;
    std::string line(kClassNames[static_cast<unsigned>(messageClass)]);
    line += ':';
    line += name_;
    line += ':';
    line += text;
    if (line.back() != '\n') line += '\n';
    write(line);
}

void Channel::print(std::string_view text) const
{
    if (on(MessageClass::Print)) write(text);
}

void setChannelSwitches(std::string_view text)
{
    Switches& s = switches();
    std::lock_guard guard(s.lock);
    // Replaces the whole list, switches from the environment included; an empty text brings back
    // the defaults.
    s.list = parse(text);
}

}  // namespace ps::debug
