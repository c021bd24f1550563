// The bytes of a shell link file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ps::shell {

struct LinkData {
    std::u16string target;       // absolute Windows path of the target
    std::u16string arguments;
    std::u16string description;
    std::u16string workingDirectory;
    std::u16string iconLocation;
    int iconIndex = 0;
    int showCommand = 1;         // SW_SHOWNORMAL
    uint32_t targetAttributes = 0x80;
    uint32_t targetSize = 0;
};

// Header (76 bytes), link info with the volume and the local base path (ANSI and UTF-16), the string
// data that is set, and the terminal block.
std::vector<uint8_t> encodeLink(const LinkData& link);

}  // namespace ps::shell
