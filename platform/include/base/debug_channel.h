// Debug channels: each module writes to the debug sink through a channel of its own name, and
// PRINTSUITE_DEBUG switches channels and classes of message on and off.
//
// A message has a class: `err` (something failed), `warn` (something odd that was coped with), `fixme`
// (the stand-in does less than the platform would, at the moment it happens), `trace` (the flow, for
// whoever debugs) or `print` (a module's own output, written exactly as the module words it). All but
// `trace` are on by default. PRINTSUITE_DEBUG is a comma-separated list applied in order: "+name" or
// "-name" switches every class of a channel, "class+name" or "class-name" one class, and the name "all"
// stands for every channel: "-all,+render" (only the renderer), "trace+win" (the window system's trace
// too), "fixme-all" (no fixme lines). Items that are not understood are left out.
#pragma once

#include <string_view>

namespace ps::debug {

enum class MessageClass { Err, Warn, Fixme, Trace, Print };

class Channel {
public:
    explicit constexpr Channel(std::string_view name) : name_(name) {}

    std::string_view name() const { return name_; }

    // Whether messages of this class are written: test before building an expensive message.
    bool on(MessageClass messageClass) const;

    // "class:channel:text" to the sink, with a line end added when the text has none.
    void err(std::string_view text) const { message(MessageClass::Err, text); }
    void warn(std::string_view text) const { message(MessageClass::Warn, text); }
    void fixme(std::string_view text) const { message(MessageClass::Fixme, text); }
    void trace(std::string_view text) const { message(MessageClass::Trace, text); }

    // The module's own output, byte for byte as given (no prefix, no line end added).
    void print(std::string_view text) const;

private:
    void message(MessageClass messageClass, std::string_view text) const;

    std::string_view name_;
};

// Replaces the switches read from PRINTSUITE_DEBUG (for tests); "" restores the defaults.
void setChannelSwitches(std::string_view switches);

}  // namespace ps::debug
