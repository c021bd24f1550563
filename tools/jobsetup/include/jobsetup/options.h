// The command-line parser the printing tools share: each option bound to a variable, with its help line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jobsetup {

// A 32-bit number given as decimal or 0x-hex; false for anything else.
bool parseDword(const std::string& text, uint32_t& value);

class OptionParser {
public:
    explicit OptionParser(std::string program) : program_(std::move(program)) {}

    void flag(std::string name, bool* target, std::string help);
    void text(std::string name, std::string* target, std::string meta, std::string help);
    // A number within [min, max].
    void number(std::string name, int* target, int min, int max, std::string meta, std::string help);
    // A value its own function takes; false rejects it.
    void custom(std::string name, std::string meta, std::string help, std::function<bool(const std::string&)> take);

    // Parses every argument; on a bad one prints what is wrong and returns false.
    bool parse(int argc, char** argv) const;
    // "usage: <program> [options]" and one line per option, to stderr. Returns 2.
    int usage() const;

private:
    struct Option {
        std::string name;
        std::string meta;  // empty for a flag
        std::string help;
        std::function<bool(const std::string&)> take;
    };
    std::string program_;
    std::vector<Option> options_;
};

}  // namespace jobsetup
