// ScanBench's language tables.
#include "language.h"

#include <algorithm>
#include <initializer_list>

#include "base/text.h"
#include "common/family_ini.h"
#include "debug_line.h"
#include "nls/locale.h"
#include "profile/profile.h"
#include "registry/registry.h"

namespace scanbench {

// Turns a language into a small index and that index into the identifiers the program needs.
// GetLanguageIndex tries the name in the registry first and, when that is not in the name table,
// the user's UI language through GetDefaultLanguageIndex; SetUILanguage applies the result to the
// calling thread. The index is the position in the LCID and tag arrays and the number in the other
// tables, so a new language has to get the same number in all of them. Both index getters also set
// g_bRightToLeft, which is not cleared here.
int languageIndexOfName(std::u16string_view name)
{
    // Indexes 13 and 14 have no name here; they can only come from a UI language identifier.
    static const std::pair<std::u16string_view, int> kNames[] = {
        {u"Simplified_Chinese", 0}, {u"Traditional_Chinese", 20}, {u"English", 1}, {u"Russian", 3},
        {u"Italian", 9}, {u"French", 6}, {u"Arabic", 10}, {u"Spanish", 5}, {u"Hebrew", 21}, {u"Azerbaijan", 30},
        {u"Bulgarian", 24}, {u"Norwegian", 16}, {u"Swedish", 17}, {u"Japanese", 2}, {u"Korean", 22},
        {u"German", 8}, {u"Turkish", 11}, {u"Polish", 7}, {u"Portuguese", 4}, {u"Danish", 12}, {u"Czech", 15},
        {u"Greek", 26}, {u"Thai", 25}, {u"Hungarian", 19}, {u"Vietnamese", 27}, {u"Romanian", 23},
        {u"Slovak", 18}, {u"Ukrainian", 28}, {u"Kazakh", 29},
    };
    for (auto [known, index] : kNames)
        if (known == name) return index;
    // Kept apart from English so that GetLanguageIndex can tell an unlisted name from a real
    // choice and go on to the UI language.
    return kUnknownLanguage;
}

int languageIndexOfLangId(LANGID id)
{
    struct Row {
        int index;
        std::initializer_list<int> ids;
    };
    // An identifier is the sublanguage times 1024 plus the primary language: 2057 is 2 * 1024 + 9,
    // an English one. Whole identifiers are compared because Chinese, primary language 4, is
    // split: 2052 and 4100 give index 0, while 1028, 3076 and 5124 give 20.
    static const Row kRows[] = {
        {10, {1025, 2049, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289, 13313, 14337, 15361, 16385}},
        {0, {2052, 4100}},
        {20, {1028, 3076, 5124}},
        {1, {1033, 2057, 3081, 4105, 5129, 6153, 7177, 8201, 9225, 10249, 11273, 12297, 13321}},
        {2, {1041}},
        {3, {1049}},
        {4, {1046, 2070}},
        {5, {1034, 2058, 3082, 4106, 5130, 6154, 7178, 8202, 9226, 10250, 11274, 12298, 13322, 14346, 15370, 16394,
             17418, 18442, 19466, 20490, 21514}},
        {6, {1036, 2060, 3084, 4108, 5132, 6156}},
        {7, {1045}},
        {8, {1031, 2055, 3079, 4103, 5127}},
        {9, {1040, 2064}},
        {11, {1055}},
        {12, {1030}},
        {13, {1035}},
        {14, {1043, 2067}},
        {15, {1029}},
        {16, {1044, 2068}},
        {17, {1053, 2077}},
        {18, {1051}},
        {19, {1038}},
        {21, {1037}},
        {23, {1048}},
        {27, {42, 1066}},
        {28, {34, 1058}},
        {29, {63, 1087}},
        {30, {1068, 2092}},
    };
    for (const auto& row : kRows)
        if (std::find(row.ids.begin(), row.ids.end(), id) != row.ids.end()) return row.index;
    return 1;
}

LCID LanguageIndexToLcid(int index)
{
    // Ordered by index, 0 to 30. It does not invert languageIndexOfLangId: 1034 gives index 5, and
    // index 5 gives 11274.
    static constexpr LCID kLcids[] = {2052, 1033, 1041, 1049, 1046, 11274, 2060, 1045, 3079, 1040, 5121,
                                      1055, 1030, 1035, 2067, 1029, 1044, 2077, 1051, 1038, 1028, 1037,
                                      1042, 1048, 1026, 1054, 1032, 1066, 34,   63,   2092};
    // The range check also catches kUnknownLanguage (-1), which gives 1033.
    return index >= 0 && index < static_cast<int>(std::size(kLcids)) ? kLcids[index] : 1033;
}

LANGID progressThreadLanguage(int index)
{
    // The first group shares the main table's value. Some of the others name another sublanguage:
    // index 5 is 1034 here but 11274 there, so a change to kLcids reaches only the first group.
    switch (index) {
    case 0: case 2: case 3: case 7: case 11: case 15: case 18: case 19:
    case 21: case 22: case 23: case 24: case 25: case 26:
        return static_cast<LANGID>(LanguageIndexToLcid(index));
    case 20: return 1028;
    case 1: return 1033;
    case 10: return 1025;
    case 8: return 1031;
    case 6: return 1036;
    case 16: return 2068;
    case 4: return 2070;
    case 17: return 1053;
    case 5: return 1034;
    case 9: return 1040;
    case 27: return 1066;
    default: return 1033;   // 12, 13, 14, 28, 29, 30 and any other
    }
}

const char* languageTag(int index)
{
    static const char* const kTags[] = {"zhcn", "enus", "ja", "ru", "pt", "esmx", "fr", "pl", "de", "it", "ar",
                                        "tr",   "da",   "enus", "enus", "cs", "no", "sv", "sk", "hu", "zhtw", "he",
                                        "ko",   "ro",   "bg", "th", "el", "vi", "uk", "kz", "az"};
    return index >= 0 && index < static_cast<int>(std::size(kTags)) ? kTags[index] : "enus";
}

// Never returns kUnknownLanguage, since an unlisted identifier already became English (1).
int GetDefaultLanguageIndex()
{
    int index = languageIndexOfLangId(GetUserDefaultUILanguage());
    if (isRightToLeft(index)) g_bRightToLeft = true;
    return index;
}

int GetLanguageIndex(std::u16string& tag)
{
    WCHAR ini[260], keyPath[260];
    common::GetIniFilePath(ini, 7);
    GetPrivateProfileStringW(u"TWAIN", u"Registry", u"", keyPath, 260, ini);
    debugLine("APP MFP_REG_PATH = %s", narrow(keyPath).c_str());
    // This name is not in the table, so a missing key, a missing value, a value that is not REG_SZ
    // and one too long for the buffer all end in the UI language fallback.
    std::u16string name = u"unknown";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        WCHAR value[128] = {};
        // The size is in bytes: 128 characters of two bytes each.
        DWORD bytes = 256, type = 0;
        if (RegQueryValueExW(key, u"Language", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            // A registry string may be stored without its terminator. Shorter values end in the
            // zeroed buffer, but one that fills all 128 characters needs this.
            value[127] = u'\0';
            name = value;
        }
        RegCloseKey(key);
    }
    int index = languageIndexOfName(name);
    if (index == kUnknownLanguage) index = GetDefaultLanguageIndex();
    debugLine("app::Language id =%d", index);
    // Needed here as well, because GetDefaultLanguageIndex has not run when the registry name was
    // known.
    if (isRightToLeft(index)) g_bRightToLeft = true;
    tag = ps::to_utf16(languageTag(index));
    return index;
}

// Reads the ini and the registry again on each call. The diagnostic line shows the main table's
// identifier, not the one set: for index 5 it prints 2c0a (11274) while the thread gets 1034.
void SetUILanguage()
{
    std::u16string tag;
    int index = GetLanguageIndex(tag);
    debugLine("cModulePath (%s),iID = %d,lcid = %04x", narrow(tag).c_str(), index,
              static_cast<unsigned>(LanguageIndexToLcid(index)));
    SetThreadUILanguage(progressThreadLanguage(index));
}

}  // namespace scanbench
