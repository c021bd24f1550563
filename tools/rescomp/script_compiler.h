// Compiling a resource script (one statement a line) into the entries of a resource pack.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "module/resource_pack.h"

namespace ps::rescomp {

// Reads a file the script names (bitmaps, icons, cursors, data); false when it cannot.
using FileReader = std::function<bool(const std::filesystem::path& path, std::string& bytes)>;

// Compiles `script`, whose files are relative to `folder`. On an error, nullopt and `error` says
// "<scriptName>:<line>: <what>".
std::optional<std::vector<module::PackEntry>> compileScript(std::string_view script, std::string_view scriptName,
                                                            const std::filesystem::path& folder, const FileReader& read,
                                                            std::string& error);

// The value of a style name the scripts may use ("WS_CHILD", "BS_AUTOCHECKBOX", ...), or nullopt.
std::optional<DWORD> styleValue(std::string_view name);

}  // namespace ps::rescomp
