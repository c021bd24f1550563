// The push-scan event a scanner reports when its button is pressed, and the character form in which
// the monitor hands it to the manager on the command line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/types.h"

namespace common::relay {

inline constexpr BYTE kEventHeader = 0x56;  // "V"
inline constexpr size_t EVENTLEN = 7;
inline constexpr size_t EVENTLEN_C = 8;     // platforms that add the platform-mode byte

struct EventData {
    BYTE header;        // kEventHeader
    BYTE resolution;    // resolution index
    BYTE colourMode;    // 0 black and white, 1 grey, 2 colour
    BYTE paperSize;     // paper-size index
    BYTE saveType;      // save-file type
    BYTE source;        // scan source
    BYTE multiPage;     // 1: several pages
    BYTE platformMode;  // EVENTLEN_C only
};
static_assert(sizeof(EventData) == EVENTLEN_C);

// Whether a transfer from the scanner's interrupt pipe is an event the monitor passes on: 7 or 8 bytes
// beginning with the header.
bool IsPushEvent(const BYTE* data, size_t count);

// The bytes after the header, one UTF-16 unit each (byte + 48, so 0x00..0xFF become U+0030..U+012F:
// never a blank, a quote or a terminator), at most 19 characters.
std::u16string EventCharacters(const BYTE* data, size_t count);

// The manager's command line: "\"<manager>\" -PUSH_PARAM <device> <characters> ", or nothing when it
// would exceed 500 characters.
inline constexpr size_t kPushCommandLineChars = 500;
std::u16string PushCommandLine(std::u16string_view managerPath, std::u16string_view devicePath,
                               std::u16string_view characters);

}  // namespace common::relay
