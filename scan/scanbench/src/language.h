// ScanBench's language tables: the registry's language name to an index, the user's default UI language to
// an index, and the index to the identifiers of the main and the progress thread. These are ScanBench's own
// tables; the push-scan programs' differ.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

namespace scanbench {

inline constexpr int kUnknownLanguage = -1;

// Set for Arabic and Hebrew: message boxes read right to left.
inline bool g_bRightToLeft = false;

// The index of a registry language name (exact, case-sensitive); kUnknownLanguage for any other.
int languageIndexOfName(std::u16string_view name);
// The index of a UI language identifier; English (1) for any identifier not listed.
int languageIndexOfLangId(LANGID id);
// The identifier the main thread uses for an index.
LCID LanguageIndexToLcid(int index);
// The identifier the progress thread uses for an index.
LANGID progressThreadLanguage(int index);
// The language tag of the diagnostic line ("enus" for any index without its own).
const char* languageTag(int index);
// Arabic and Hebrew.
inline bool isRightToLeft(int index) { return index == 10 || index == 21; }

// Reads the family ini's [TWAIN] "Registry" key's "Language"; the default UI language when unknown. Sets
// g_bRightToLeft for Arabic and Hebrew; `tag` receives the language tag.
int GetLanguageIndex(std::u16string& tag);
int GetDefaultLanguageIndex();
// The calling (progress) thread's UI language from its own table.
void SetUILanguage();

}  // namespace scanbench
