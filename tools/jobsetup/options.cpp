// The printing tools' command-line parser.
#include "jobsetup/options.h"

#include <cstdio>
#include <cstdlib>

namespace jobsetup {

// Parses command lines by a list of named options, each carrying a function that checks its text
// and stores the result. The registering methods wrap a target pointer in such a function, and
// parse looks up each argument and hands over its value. An option with an empty meta string takes
// no value, and the same string serves the help text. Targets are written during parse, so they
// must still exist then. parseDword stands apart, as a strict number reader for callers.
bool parseDword(const std::string& text, uint32_t& value)
{
    char* end = nullptr;
    // Base 0 lets the prefix choose the base, so "0x10" and "16" both give 16.
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    // The upper limit matters where unsigned long has 64 bits. On failure, value keeps what it
    // held.
    if (text.empty() || *end || v > 0xFFFFFFFFul) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

void OptionParser::flag(std::string name, bool* target, std::string help)
{
    // The empty meta is what marks a flag: parse then consumes no further argument and calls this
    // with an empty string.
    options_.push_back({std::move(name), {}, std::move(help), [target](const std::string&) {
                            *target = true;
                            return true;
                        }});
}

void OptionParser::text(std::string name, std::string* target, std::string meta, std::string help)
{
    options_.push_back({std::move(name), std::move(meta), std::move(help), [target](const std::string& v) {
                            *target = v;
                            return true;
                        }});
}

void OptionParser::number(std::string name, int* target, int min, int max, std::string meta, std::string help)
{
    // Captures the pointer and both limits by value. The range is tested on the long before
    // narrowing, and a refused value leaves the target alone.
    options_.push_back({std::move(name), std::move(meta), std::move(help), [=](const std::string& v) {
                            char* end = nullptr;
                            const long n = std::strtol(v.c_str(), &end, 10);
                            if (v.empty() || *end || n < min || n > max)
                                return false;
                            *target = static_cast<int>(n);
                            return true;
                        }});
}

void OptionParser::custom(std::string name, std::string meta, std::string help,
                          std::function<bool(const std::string&)> take)
{
    // meta must not be empty if the function is to receive a value, since parse decides by it
    // whether to read one.
    options_.push_back({std::move(name), std::move(meta), std::move(help), std::move(take)});
}

bool OptionParser::parse(int argc, char** argv) const
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const Option* found = nullptr;
        // The search runs on after a match, so if a name is registered twice the later entry is
        // used.
        for (const Option& o : options_)
            if (o.name == arg)
                found = &o;
        if (!found) {
            std::fprintf(stderr, "%s: unknown option %s\n", program_.c_str(), arg.c_str());
            return false;
        }
        std::string value;
        if (!found->meta.empty()) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs %s\n", program_.c_str(), arg.c_str(), found->meta.c_str());
                return false;
            }
            // The next argument is taken as it stands, even if it looks like an option: "--copies
            // --mono" offers "--mono" as the number, which is then refused.
            value = argv[++i];
        }
        // Options handled before a bad one have already been stored, so after a false return the
        // targets may be partly changed.
        if (!found->take(value)) {
            std::fprintf(stderr, "%s: bad value \"%s\" for %s\n", program_.c_str(), value.c_str(), arg.c_str());
            return false;
        }
    }
    return true;
}

int OptionParser::usage() const
{
    std::fprintf(stderr, "usage: %s [options]\n", program_.c_str());
    for (const Option& o : options_) {
        const std::string left = o.meta.empty() ? o.name : o.name + " " + o.meta;
        std::fprintf(stderr, "  %-28s %s\n", left.c_str(), o.help.c_str());
    }
    return 2;
}

}  // namespace jobsetup
