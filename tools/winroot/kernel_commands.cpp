// winroot's kernel-area sub-commands: argv, mutex, run.
#include "commands.h"

namespace winroot {

void addKernelCommands(Commands&) {}
void addKernelDemo(std::vector<std::function<bool()>>&) {}

}  // namespace winroot
