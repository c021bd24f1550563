// The family ini of the scan programs: "<Windows folder>\<name>.ini", where <name> is the running program's
// file name without its last `tailLength` characters (ScanBench is named <File Prefix>"APP.exe", so a cut
// of 7 leaves the File Prefix).
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

namespace common {

// The pure rule: empty when the module path holds no backslash or its name is not longer than the cut.
std::u16string familyIniPath(std::u16string_view windowsFolder, std::u16string_view modulePath, size_t tailLength);

// The rule for the running program into a buffer of 260 characters (empty text when the module path can't
// be read or holds no backslash).
void GetIniFilePath(WCHAR* buffer, size_t tailLength);

}  // namespace common
