// Bounded copies into the record's fixed text fields, zero-filled behind the text so records stay
// byte-deterministic.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/types.h"

namespace driverui {

// Copies at most capacity - 1 characters and zero-fills the rest of the field.
inline void copyWide(WCHAR* dst, size_t capacity, std::u16string_view src)
{
    size_t n = std::min(src.size(), capacity - 1);
    for (size_t i = 0; i < capacity; ++i) dst[i] = i < n ? src[i] : u'\0';
}

// The text of a field that may lack its terminator.
inline std::u16string_view fieldText(const WCHAR* field, size_t capacity)
{
    return std::u16string_view(field, std::find(field, field + capacity, u'\0') - field);
}

}  // namespace driverui
