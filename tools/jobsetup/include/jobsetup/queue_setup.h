// Setting up a print queue in the sandbox for a tool: the root initialised when needed, the driver
// package's modules copied into the driver folder under their Windows names, the driver and the queue added.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace jobsetup {

// Copies a module built as "<Windows name>.so" (or under `windowsName` when given) into the driver
// folder, with its companions built beside it ("<stem>*.dll.so": a UI module's resource libraries).
// Returns its Windows name, empty when the copy failed.
std::u16string installModule(const std::filesystem::path& hostFile, const std::string& windowsName = {});

struct QueueSetup {
    std::u16string queue;                     // the printer name
    std::u16string driverName;                // the package name
    std::filesystem::path driverModule;       // the graphics driver, "<name>.dll.so"
    std::filesystem::path uiModule;           // the UI module
    // Further files of the package (a renderer), each with the Windows name it takes.
    std::vector<std::pair<std::filesystem::path, std::string>> extraModules;
    std::u16string port = u"FILE:";
};

// Makes the queue, replacing a package and queue of the same names. False with a message in *error.
bool setUpQueue(const QueueSetup& setup, std::string* error);

}  // namespace jobsetup
