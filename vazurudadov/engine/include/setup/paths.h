// Path texts as setup builds them: one join rule, the program's path, the Windows places.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ps::setup {

// "a" and "b" joined by exactly one backslash, whatever backslashes they end or begin with; an empty
// part leaves the other as it is.
std::u16string joinPath(std::u16string_view a, std::u16string_view b);
std::u16string joinPath(std::u16string_view base, const std::vector<std::u16string>& parts);

// The part after the last backslash (the whole text when it holds none).
std::u16string_view fileNamePart(std::u16string_view path);
// The part before the last backslash (empty when it holds none).
std::u16string_view folderPart(std::u16string_view path);

// The running program's full Windows path (GetModuleFileNameW), unless a caller stands in for it:
// setupctl runs the routines as if it were the program at --program.
std::u16string programPath();
void setProgramPath(std::u16string path);

std::u16string windowsFolder();
std::u16string systemFolder();
// A shell folder (CSIDL_*, with CSIDL_FLAG_CREATE to create it when missing); empty when it cannot be had.
std::u16string specialFolder(int csidl);
// The printer driver folder of this machine's environment and the print processor folder.
std::u16string printerDriverFolder();

}  // namespace ps::setup
