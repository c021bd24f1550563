// The language tables the driver UI and both status programs share: LANGID -> "llCC" -> the suffix of
// a resource library's file name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"

// "llCC" for a language identifier ("enUS", "zhHK"; "NEUT" for the neutral ones); none when the
// primary language has no row or the sublanguage lies beyond it.
std::optional<std::u16string> LocaleNameOfLangId(LANGID language);

// The suffix for a locale name ("de" for "deCH"; "enus" for any name not in the list).
std::u16string SuffixOfLocaleName(std::u16string_view localeName);
