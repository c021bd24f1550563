// The push-scan programs' language table: index, the name stored in the product key's "Language", the
// suffix of the manager's resource library, the registration tool's UI language and the system
// languages that map to the index.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/types.h"

namespace common::relay {

struct RelayLanguage {
    int index;
    std::u16string_view name;       // the registry name and the ini section of "Push UI Title"
    std::u16string_view suffix;     // of "<P>uipak<suffix>.dll" and "<P>qvhelp<suffix>.chm"
    LANGID registerLanguage;        // the registration tool's thread UI language
    std::span<const LANGID> systemLanguages;
};

std::span<const RelayLanguage> RelayLanguages();  // 31 rows, index 0..30

// The index of a system language identifier; 1 (English) for one the table lacks.
int LanguageIndexOfSystemId(LANGID language);
// "enus" and 1033 for an index outside the table.
std::u16string_view LanguageSuffix(int index);
LANGID RegisterLanguageId(int index);

// The index of a registry name, by the manager's rule (every name but "Finnish" and "Dutch") and the
// registration tool's (also not "Danish" and "Slovak"); -1 for a name not recognised.
int ManagerLanguageOfName(std::u16string_view name);
int RegisterLanguageOfName(std::u16string_view name);

// The manager's choice (steps 1-4): the index, kept process-wide, and its suffix.
struct ManagerLanguage {
    int index;
    std::u16string suffix;
};
ManagerLanguage ChooseManagerLanguage(LPCWSTR iniPath);
// The name of the index the last choice kept (the table's name, "Finnish" and "Dutch" included).
std::u16string_view ManagerLanguageName();

// "%s%suipakXXXX.dll" and "%s%sqvhelpXXXX.chm" with the module folder (its backslash kept), the file
// prefix and the suffix in place of "XXXX".
std::u16string ResourceLibraryPath(std::u16string_view moduleFolder, std::u16string_view prefix,
                                   std::u16string_view suffix);
std::u16string HelpFilePath(std::u16string_view moduleFolder, std::u16string_view prefix, std::u16string_view suffix);

// The registration tool: the index of the product key's "Language" (family ini by the 9-character
// rule), or -1; logs "GetInstallLanguage lanid is %d".
int GetInstallLanguage();
int GetInstallLanguage(LPCWSTR iniPath);
// Makes the index's identifier the thread's locale (system major version below 6) or else its UI
// language; logs "SetUILanguage()lanid is %d  oslanid is %x" with that identifier and the system's.
void SetUILanguage(int index, LCID systemLocale);
// The registration tool's whole choice: the install language, else the system default locale's index,
// made the thread's language. Returns the index.
int ChooseRegisterLanguage();
int ChooseRegisterLanguage(LPCWSTR iniPath);

}  // namespace common::relay
