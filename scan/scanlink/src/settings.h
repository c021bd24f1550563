// Where the library finds its configuration: the file named by its own file name in the Windows
// folder, and the model folder name that completes keys such as "IsPlatformL(%s)".
#pragma once

#include <string>

#include "base/types.h"

// The model folder name (at most 49 characters), set by every GetIniPath.
extern WCHAR g_twainFolder[50];

// Writes the configuration file's path (at most 260 characters, empty when the module path is unknown)
// and sets g_twainFolder.
void GetIniPath(WCHAR* out);

namespace scanlink {

// The module this code was loaded in (null when linked into a program), as DllMain named it.
HMODULE moduleOfThisCode();
void setModuleOfThisCode(HMODULE module);
// The full Windows path of that module. Tests that link the library's code set the path it would have.
std::u16string ownModulePath();
void setOwnModulePathForTest(std::u16string path);

// Reads of the configuration file at one path; a missing file or key gives the default.
class Config {
public:
    explicit Config(std::u16string path) : path_(std::move(path)) {}
    // GetIniPath's file.
    static Config find();

    const std::u16string& path() const { return path_; }
    // A text of at most size - 1 characters.
    std::u16string text(const char16_t* section, const std::u16string& key, DWORD size = 260) const;
    // Exactly "TRUE" (case counts).
    bool flag(const char16_t* section, const std::u16string& key) const;
    // A decimal integer, or fallback when absent.
    int32_t integer(const char16_t* section, const std::u16string& key, int32_t fallback) const;

private:
    std::u16string path_;
};

// A key name whose "%s" is the model folder name (or the given folder).
std::u16string modelKey(std::u16string_view pattern);
std::u16string modelKey(std::u16string_view pattern, std::u16string_view folder);

}  // namespace scanlink
