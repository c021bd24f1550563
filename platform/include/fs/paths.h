// The sandbox root and the one layer that maps Windows paths into it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"

namespace ps::fs {

// The sandbox root: PRINTSUITE_ROOT, else ${XDG_DATA_HOME:-~/.local/share}/printsuite/root.
std::filesystem::path root();

// A folder of the root that no Windows path reaches (registry hives, named objects, device endpoints),
// created on first use.
std::filesystem::path systemDir(std::string_view area);

// The host path of a Windows path inside the root, or nullopt with the Windows error in *error
// (and the last error set) when the name is malformed or would leave the root.
std::optional<std::filesystem::path> toHostPath(std::u16string_view windowsPath, DWORD* error = nullptr);

// The Windows form of a host path inside the root; a path outside it gets a documented stand-in form.
std::u16string toWindowsPath(const std::filesystem::path& host);

}  // namespace ps::fs
