// Case-insensitive comparison of file, section, key and value names (Unicode simple upper-case mapping).
#pragma once

#include <string>
#include <string_view>

namespace ps::fs {

// The simple upper-case mapping of one UTF-16 unit (surrogates map to themselves).
char16_t upcase(char16_t c);

std::u16string upcase(std::u16string_view s);

bool equalNoCase(std::u16string_view a, std::u16string_view b);

// Orders names as the platform sorts registry keys: by their upper-cased units.
int compareNoCase(std::u16string_view a, std::u16string_view b);

struct LessNoCase {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const { return compareNoCase(a, b) < 0; }
};

}  // namespace ps::fs
