// uictl: the shared UI controls from the command line.
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "commands.h"

namespace {

// Picks a command by the first argument and hands it the remaining ones; the command's return
// value becomes the exit code.
constexpr const char* kUsage =
    "usage: uictl utf8 HEX...\n"
    "       uictl heading SETUPCFG.xml\n"
    "       uictl gif FILE [--split DIR] [--play N --out DIR]\n"
    "       uictl png FILE [--disabled] --out OUT.png\n"
    "       uictl gallery DIR\n";

}  // namespace

// Returns 2 so that a command can print its message and leave in a single return statement.
int usageError(const std::string& what)
{
    std::fprintf(stderr, "uictl: %s\n", what.c_str());
    return 2;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string command = argv[1];
    // The program name and the command are skipped; with nothing after the command, args is an
    // empty span.
    std::span<char*> args(argv + 2, static_cast<size_t>(argc - 2));
    if (command == "utf8")
        return utf8Command(args);
    if (command == "heading")
        return headingCommand(args);
    if (command == "gif")
        return gifCommand(args);
    if (command == "png")
        return pngCommand(args);
    if (command == "gallery")
        return galleryCommand(args);
    std::fputs(kUsage, stderr);
    return 2;
}
