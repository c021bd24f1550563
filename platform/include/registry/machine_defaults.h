// The machine's own registry entries that programs read and nobody installs.
#pragma once

namespace ps::registry {

// Writes, each only when missing, the all-users "Common Programs" folder under Explorer\Shell Folders
// and the ProfileList of the sandbox user and the three service accounts (S-1-5-18, -19, -20).
// "winroot init" calls it.
void writeMachineDefaults();

}  // namespace ps::registry
