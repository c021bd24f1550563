// Helpers shared by the file stand-ins: Windows name arguments to host paths, errors, result copies.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/records.h"
#include "base/types.h"

namespace ps::fs::detail {

// The host path of a Windows name argument, or nullopt with the last error set.
std::optional<std::filesystem::path> hostOf(LPCWSTR name);

// The error for a name that does not exist: ERROR_FILE_NOT_FOUND when its folder exists, else
// ERROR_PATH_NOT_FOUND, as the platform tells the two apart. Sets the last error and returns it.
DWORD setMissingError(const std::filesystem::path& host);

// The platform's FILETIME (100 ns since 1601) of a host time.
FILETIME toFileTime(const struct timespec& t);

// The attributes the platform reports for a host entry.
DWORD attributesOf(const struct stat& st);

// Copies `text` with its terminator when it fits in `size` units: returns its length. Otherwise returns
// the size needed including the terminator and copies nothing (the platform's folder-query rule).
DWORD copyOrNeeded(std::u16string_view text, DWORD size, LPWSTR buffer);

}  // namespace ps::fs::detail
