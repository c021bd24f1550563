// Registry helpers the engine's removal steps share: a key closed at the end of its scope and the names
// of a key's subkeys.
#pragma once

#include <string>
#include <vector>

#include "registry/registry.h"

namespace ps::setup {

struct Key {
    HKEY handle = nullptr;
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key()
    {
        if (handle) RegCloseKey(handle);
    }
};

// The names of the key's subkeys (up to 255 characters each), in the registry's order.
inline std::vector<std::u16string> subkeyNames(HKEY key)
{
    std::vector<std::u16string> names;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = 256;
        if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    return names;
}

}  // namespace ps::setup
