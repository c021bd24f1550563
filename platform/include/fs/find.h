// Folder search: FindFirstFileW/FindNextFileW/FindClose with the platform's wildcard rules.
#pragma once

#include <string_view>

#include "base/records.h"
#include "base/types.h"

extern "C" {
// Entries come in case-insensitive name order, "." and ".." first (except in a drive root).
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE find);
}

namespace ps::fs {

// The platform's name match: case-insensitive, "*" any run, "?" one character, and a trailing ".*"
// that also matches a name without a dot (so "*.*" matches every name).
bool matchesWildcard(std::u16string_view pattern, std::u16string_view name);

}  // namespace ps::fs
