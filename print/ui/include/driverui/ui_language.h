// The user-interface language: the resource library's suffix, the help file's name and the two
// process-wide flags the language sets.
#pragma once

#include <optional>
#include <string>

#include "base/types.h"
#include "common/language_tables.h"

namespace driverui {

// The shared tables (common/language_tables.h), under the names this library's callers use.
using ::LocaleNameOfLangId;
using ::SuffixOfLocaleName;

// HKEY_LOCAL_MACHINE\Software\<name>, value "Suffix" (at most 127 characters), written by setup.
BOOL ReadSuffixFromRegistry(const WCHAR* name, std::u16string& suffix);

// The resource library ending for a driver name ("enus.dll"): the registry's suffix, else the user's
// UI language's. Sets the comma-decimal flag (fr, it, ar) and the right-to-left flag (ar, he).
BOOL GetLanguageSuffix(const WCHAR* name, std::u16string& ending);

bool DecimalComma();
bool RightToLeftUi();
// Tests set the two flags directly, as a language would.
void SetLanguageFlagsForTesting(bool decimalComma, bool rightToLeft);

// The help file's name, beginning with a backslash: "\<module><lang>.chm", then the same with its last
// six characters cut and ".chm" appended, found in `helpFolder` (the driver folder + "\3\"), else
// "\<module>enus.chm".
BOOL BuildHelpFileName(const WCHAR* name, std::u16string& fileName);
BOOL BuildHelpFileName(const WCHAR* name, std::u16string_view helpFolder, std::u16string& fileName);

// The library's own base name, which the help file and the resource libraries are named after.
inline constexpr std::u16string_view kModuleBaseName = u"krm7300gdiui";

}  // namespace driverui
