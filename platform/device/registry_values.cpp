// Text values of the device keys.
#include <vector>

#include "device_private.h"

namespace ps::device {

// Stores and fetches single text values of an open registry key, copying names and texts into
// owned strings because a view need not end in a null.
LSTATUS setText(HKEY key, std::u16string_view name, std::u16string_view text)
{
    std::u16string data(text);
    return RegSetValueExW(key, std::u16string(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
}

std::optional<std::u16string> readText(HKEY key, std::u16string_view name)
{
    std::u16string valueName(name);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    // One spare zero unit ends the text even when it was stored without a terminator: 6 bytes give
    // 3 + 1 units.
    std::vector<char16_t> data(size / sizeof(char16_t) + 1, 0);
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::u16string(data.data());  // up to the first terminator, stored or not
}

}  // namespace ps::device
