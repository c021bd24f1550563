// Test helper: a printer's section of the status file as a key -> value map.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "profile/profile.h"

// Reads the section through the profile API and converts each line to UTF-8 before splitting it at
// its first '='.
inline std::map<std::string, std::string> ReadSection(const std::u16string& path, const std::u16string& section)
{
    std::vector<WCHAR> buffer(32768);
    DWORD got = GetPrivateProfileSectionW(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
    std::map<std::string, std::string> keys;
    // The buffer holds terminated lines closed by an empty one, so a step is the line's length
    // plus its terminator.
    for (const WCHAR* line = buffer.data(); line < buffer.data() + got && *line; line += ps::wlen(line) + 1) {
        std::string text = ps::to_utf8(ps::wview(line));
        size_t eq = text.find('=');
        // Without an '=' the whole line becomes a key with an empty value; a repeated key keeps
        // its last value.
        keys[text.substr(0, eq)] = eq == std::string::npos ? "" : text.substr(eq + 1);
    }
    return keys;
}
