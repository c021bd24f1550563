// The push-scan event's character form.
#include "common/relay_event.h"

namespace common::relay {

namespace {

// Recognises a push-scan event by length and header byte, turns its bytes into characters and puts
// those into the command line that carries them.
constexpr size_t kMaxEventCharacters = 19;
constexpr char16_t kCharacterBase = 48;  // u'0'

}  // namespace

bool IsPushEvent(const BYTE* data, size_t count)
{
    return data && (count == EVENTLEN || count == EVENTLEN_C) && data[0] == kEventHeader;
}

std::u16string EventCharacters(const BYTE* data, size_t count)
{
    std::u16string characters;
    if (!data) return characters;
    // Starts at 1 to skip the header. A byte of 5 becomes the character 5, while 10 becomes a
    // colon, the character after 9.
    for (size_t i = 1; i < count && characters.size() < kMaxEventCharacters; ++i)
        characters += static_cast<char16_t>(data[i] + kCharacterBase);
    return characters;
}

std::u16string PushCommandLine(std::u16string_view managerPath, std::u16string_view devicePath,
                               std::u16string_view characters)
{
    // Only the manager path is quoted. A line that would not fit comes back empty, never cut.
    std::u16string line;
    line.reserve(managerPath.size() + devicePath.size() + characters.size() + 16);
    line += u'"';
    line += managerPath;
    line += u"\" -PUSH_PARAM ";
    line += devicePath;
    line += u' ';
    line += characters;
    line += u' ';
    // The line goes into a buffer of 500 characters with its terminator.
    if (line.size() >= kPushCommandLineChars) return {};
    return line;
}

}  // namespace common::relay
