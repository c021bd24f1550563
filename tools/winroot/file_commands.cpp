// winroot's file-area sub-commands: init, path, reg, ini.
#include "commands.h"

namespace winroot {

void addFileCommands(Commands&) {}
void addFileDemo(std::vector<std::function<bool()>>&) {}

}  // namespace winroot
