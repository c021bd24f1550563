// Staging a built ImgWriter into a program folder of the sandbox root, as setup would install it beside
// ScanBench: the library under the loader's name for <prefix>"ImgWriter.dll", with its zip library link.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace imgwrite {

// Lays out the root when it is new, creates `programFolder` (a Windows path) and copies
// <libDir>/ImgWriter.dll.so there as <prefix>ImgWriter.dll.so, with the zip library the build's
// "zlibwapi.dll.so" link names, copied in under that name (the path layer follows no link out of the root). Returns the Windows path to load ("...\<prefix>ImgWriter.dll"), or none with a reason.
std::optional<std::u16string> stageImgWriter(const std::filesystem::path& libDir, const std::u16string& programFolder,
                                             const std::string& prefix, std::string& why);

}  // namespace imgwrite
