// Staging a built ScanLink into the sandbox as a model's installation would place it: the library and
// the image library under the model's prefixed names, the configuration file, the registry values.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace scanctl {

struct Staging {
    std::string prefix = "TST";
    std::string model = "model1";
    bool system32 = false;                      // into "C:\Windows\System32" instead of the model folder
    std::vector<std::string> ini;               // "SECTION/KEY=VALUE"
    std::vector<std::string> reg;               // "VALUE=DATA" under the key [TWAIN] "Registry" names
    std::filesystem::path lib;                  // the build's library folder
};

// Lays out the root when new, copies "lldx64.dll.so" and "imgTunerx64.dll.so" from the library folder
// as "<prefix>lldx64.dll.so" and "<prefix>imgTunerx64.dll.so", writes [TWAIN] "File Prefix" and the
// ini keys into "C:\Windows\<prefix>.ini" (other keys stay) and the registry values. The Windows
// path of the library to load, or none with a reason.
std::optional<std::u16string> stage(const Staging& staging, std::string& why);

}  // namespace scanctl
