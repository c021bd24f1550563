// winroot: inspects and drives the sandbox root (paths, registry, INI files, mutexes, programs).
#include <cstdio>

#include "commands.h"

// Fills a table of named commands, looks up the first argument in it and returns the chosen
// handler's result as the exit code. The built-in demo runs every step even after a failure.
int main(int argc, char** argv)
{
    winroot::Commands commands;
    winroot::addFileCommands(commands);
    winroot::addKernelCommands(commands);
    winroot::addDeviceCommands(commands);
    commands["demo"] = {"demo                 use each area once and report what it did", [](const winroot::Args&) {
        std::vector<std::function<bool()>> steps;
        winroot::addFileDemo(steps);
        winroot::addKernelDemo(steps);
        int failures = 0;
        for (auto& step : steps) failures += step() ? 0 : 1;
        std::printf("demo: %zu steps, %d failed\n", steps.size(), failures);
        return failures ? 1 : 0;
    }};

    // The count is checked before argv[1] is used, and count() looks the name up without adding an
    // empty entry.
    if (argc < 2 || !commands.count(argv[1])) {
        std::fprintf(stderr, "usage: winroot COMMAND ...\n");
        for (auto& [name, command] : commands) std::fprintf(stderr, "  %s\n", command.usage.c_str());
        return 2;
    }
    winroot::Args args(argv + 2, argv + argc);
    return commands[argv[1]].run(args);
}
