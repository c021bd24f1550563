// Unicode simple case mapping of UTF-16 code units: the one rule every case-insensitive name match uses.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

namespace ps {

// The simple upper/lower-case mapping of one code unit; surrogates and unmapped units stay as they are.
WCHAR upperCase(WCHAR c);
WCHAR lowerCase(WCHAR c);

std::u16string upperCase(std::u16string_view s);

// Ordinal compare of the upper-cased code units: <0, 0 or >0. Registry keys, INI names, file names
// and lstrcmpiW all match names by this rule.
int compareNoCase(std::u16string_view a, std::u16string_view b);
inline bool equalNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

}  // namespace ps
