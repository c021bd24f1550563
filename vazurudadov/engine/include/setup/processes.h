// Running programs and the package's device nodes: the process questions and the re-install flag.
#pragma once

#include <string_view>

namespace ps::setup {

// A running process whose program's base name equals the name, letter case ignored.
bool IsProcessRunning(std::u16string_view fileName);
// Ends the first such process of the system's list (exit code 0) and no other.
void KillProcessByName(std::u16string_view fileName);

// Sets (set = true) or clears CONFIGFLAG_REINSTALL on every device node the identifier selects as
// enumerator; false as soon as one node has no configuration flags or refuses the write.
bool SetDeviceReinstallFlag(std::u16string_view deviceId, bool set);

// Restarts one device node: "pnputil.exe /restart-device" from the system folder with the quoted
// instance id, started directly (never through a command shell) and waited for. An id holding '"'
// is refused: nothing starts. The command line goes to the debug output.
void RestartDeviceByCommand(std::u16string_view instanceId);

}  // namespace ps::setup
