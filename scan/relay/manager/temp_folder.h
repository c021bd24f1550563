// The process's own temporary folder: several managers run at once (one per scanner), so the fixed names
// of temporary pages live in "<temporary folder>ScanRelay-<process id>\".
#pragma once

#include <string>

namespace scanrelay {

// The folder with its trailing backslash, made on first use; empty when it can't be made.
std::u16string ProcessTempFolder();
// Removes the folder and what is left in it (at the end of the process).
void RemoveProcessTempFolder();

}  // namespace scanrelay
