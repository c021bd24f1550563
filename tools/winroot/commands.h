// The sub-command table of winroot, the inspection tool for the sandbox root.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace winroot {

using Args = std::vector<std::string>;  // the arguments after the sub-command's name

struct Command {
    std::string usage;                   // one line for the help text
    std::function<int(const Args&)> run; // returns the exit code
};

using Commands = std::map<std::string, Command>;

// Each area adds its sub-commands ("path", "reg", "ini", "mutex", "run", ...).
void addFileCommands(Commands& commands);
void addKernelCommands(Commands& commands);
void addDeviceCommands(Commands& commands);

// "demo" steps contributed by each area; each prints what it did and returns false on failure.
void addFileDemo(std::vector<std::function<bool()>>& steps);
void addKernelDemo(std::vector<std::function<bool()>>& steps);

}  // namespace winroot
