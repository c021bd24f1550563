// Registry texts as setup writes and reads them: REG_SZ data is the text without its terminator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"

namespace ps::setup {

// Writes name = text as REG_SZ whose data size is the text's length in bytes (no terminator).
bool writeText(HKEY key, std::u16string_view name, std::u16string_view text);
// Opens (creating when missing) parent\subKey, writes one text and closes the key.
bool writeTextAt(HKEY parent, std::u16string_view subKey, std::u16string_view name, std::u16string_view text);
// A text value with or without its terminator; at most maxBytes of data. nullopt when it cannot be read.
std::optional<std::u16string> readText(HKEY key, std::u16string_view name, DWORD maxBytes = 2048);

}  // namespace ps::setup
