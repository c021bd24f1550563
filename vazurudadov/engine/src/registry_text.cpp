// REG_SZ texts without their terminator, as every value setup writes is stored.
#include "setup/registry_text.h"

#include <cstring>
#include <vector>

#include "registry/registry.h"

namespace ps::setup {

// The text goes out by pointer and byte count, so the view needs no terminator: "abc" is stored as
// 6 bytes. The name is copied first because the API expects it terminated.
bool writeText(HKEY key, std::u16string_view name, std::u16string_view text)
{
    std::u16string valueName(name);
    return RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size() * sizeof(char16_t))) == ERROR_SUCCESS;
}

bool writeTextAt(HKEY parent, std::u16string_view subKey, std::u16string_view name, std::u16string_view text)
{
    HKEY key = nullptr;
    std::u16string path(subKey);
    // Opens the key if it exists and otherwise creates it with any missing levels above it, so
    // callers need not prepare the path.
    if (RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool written = writeText(key, name, text);
    RegCloseKey(key);
    return written;
}

std::optional<std::u16string> readText(HKEY key, std::u16string_view name, DWORD maxBytes)
{
    std::u16string valueName(name);
    std::vector<BYTE> data(maxBytes);
    DWORD type = 0, size = maxBytes;
    // A value larger than maxBytes fails here with ERROR_MORE_DATA and gives nullopt, not a
    // shortened text.
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The division drops an odd last byte: 7 bytes give 3 characters.
    std::u16string text(size / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), data.data(), text.size() * sizeof(char16_t));
    // Stored texts may or may not carry a terminator; cutting at the first one makes both read
    // alike.
    if (size_t end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
    return text;
}

}  // namespace ps::setup
