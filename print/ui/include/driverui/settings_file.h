// The per-user settings file: its place, reading and writing it whole, and the four lists in it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/types.h"
#include "driverui/cfg_file.h"

namespace driverui {

// A read settings file: its Windows path and its tree (null when the file held no valid tree).
struct SettingsFile {
    std::u16string path;
    std::unique_ptr<CfgObject> root;
};

// The user's application-data folder + "\VEXO\krm7300\krm7300gdisettings.dat", folders created when
// missing; empty when the application-data folder cannot be found. Also kept process-wide.
std::u16string GetSettingsFilePath();
// The path as last built in this process (empty until then), for the driver-removal event.
std::u16string LastSettingsFilePath();

// Creates the file with its root and "version" when it is missing, then reads it in 1,024-byte blocks.
// nullopt when the file can be neither created nor opened.
std::optional<SettingsFile> ReadSettingsFile(const std::u16string& path);

// Writes the tree back to its path in one step (readers see the old or the new file). FALSE on failure.
BOOL WriteSettingsFile(const SettingsFile& file);

// Makes sure the file has its version, "UIParam" and the four lists, recreating a file without
// "version". FALSE when the file cannot be read or written.
BOOL ResetSettingsFile();

}  // namespace driverui
