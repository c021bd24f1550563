// The push-scan language table and the two programs' choices of a language.
#include "common/relay_language.h"

#include <array>
#include <atomic>

#include "base/debug.h"
#include "base/format.h"
#include "common/family_ini.h"
#include "common/relay_config.h"
#include "nls/locale.h"
#include "registry/registry.h"
#include "sysinfo/sysinfo.h"

namespace common::relay {

namespace {

// Holds the one language table of the push-scan programs and picks a row from it. The ini names a
// registry key, that key's Language text is looked up by name, and when this gives nothing a
// Windows language id decides instead. The resulting index then leads to the resource suffix, the
// id for the thread or the display name. The manager's choice is kept in a shared index, so
// ChooseManagerLanguage has to run before ManagerLanguageName can report it.
constexpr LANGID kChinese[] = {2052, 4100};
constexpr LANGID kEnglish[] = {1033, 3081, 10249, 4105, 9225, 6153, 8201, 5129, 13321, 7177, 11273, 2057, 12297};
constexpr LANGID kJapanese[] = {1041};
constexpr LANGID kRussian[] = {1049};
constexpr LANGID kPortuguese[] = {1046, 2070};
constexpr LANGID kSpanish[] = {11274, 16394, 13322, 9226, 5130, 7178, 12298, 17418, 4106, 18442, 2058,
                               19466, 6154,  15370, 10250, 20490, 3082, 1034, 21514, 14346, 8202};
constexpr LANGID kFrench[] = {2060, 3084, 1036, 5132, 6156, 4108};
constexpr LANGID kPolish[] = {1045};
constexpr LANGID kGerman[] = {3079, 1031, 5127, 4103, 2055};
constexpr LANGID kItalian[] = {1040, 2064};
constexpr LANGID kArabic[] = {5121, 15361, 3073, 2049, 11265, 13313, 12289, 4097,
                              6145, 8193,  16385, 1025, 10241, 7169,  14337, 9217};
constexpr LANGID kTurkish[] = {1055};
constexpr LANGID kDanish[] = {1030};
constexpr LANGID kFinnish[] = {1035};
constexpr LANGID kDutch[] = {2067, 1043};
constexpr LANGID kCzech[] = {1029};
constexpr LANGID kNorwegian[] = {1044, 2068};
constexpr LANGID kSwedish[] = {2077, 1053};
constexpr LANGID kSlovak[] = {1051};
constexpr LANGID kHungarian[] = {1038};
constexpr LANGID kTraditionalChinese[] = {1028, 3076, 5124};
constexpr LANGID kHebrew[] = {1037};
constexpr LANGID kKorean[] = {1042};
constexpr LANGID kRomanian[] = {1048};
constexpr LANGID kBulgarian[] = {1026};
constexpr LANGID kThai[] = {1054};
constexpr LANGID kGreek[] = {1032};
// 42 is 1066 without its sublanguage bits (0x042A and 0x002A). Ids are compared whole, so the bare
// form needs its own entry, here and in the next two lists.
constexpr LANGID kVietnamese[] = {1066, 42};
constexpr LANGID kUkrainian[] = {34, 1058};
constexpr LANGID kKazakh[] = {63, 1087};
constexpr LANGID kAzerbaijan[] = {2092, 1068};

// The first field must equal the row's position: the searches return the field, while row() uses
// it as a subscript. A system id should stand in one list only, as the first row that has it wins.
// Finnish and Dutch carry the English suffix.
constexpr std::array<RelayLanguage, 31> kLanguages{{
    {0, u"Simplified_Chinese", u"zhcn", 2052, kChinese},
    {1, u"English", u"enus", 1033, kEnglish},
    {2, u"Japanese", u"ja", 1041, kJapanese},
    {3, u"Russian", u"ru", 1049, kRussian},
    {4, u"Portuguese", u"pt", 2070, kPortuguese},
    {5, u"Spanish", u"esmx", 1034, kSpanish},
    {6, u"French", u"fr", 1036, kFrench},
    {7, u"Polish", u"pl", 1045, kPolish},
    {8, u"German", u"de", 1031, kGerman},
    {9, u"Italian", u"it", 1040, kItalian},
    {10, u"Arabic", u"ar", 1025, kArabic},
    {11, u"Turkish", u"tr", 1055, kTurkish},
    {12, u"Danish", u"da", 1030, kDanish},
    {13, u"Finnish", u"enus", 1035, kFinnish},
    {14, u"Dutch", u"enus", 2067, kDutch},
    {15, u"Czech", u"cs", 1029, kCzech},
    {16, u"Norwegian", u"no", 2068, kNorwegian},
    {17, u"Swedish", u"sv", 1053, kSwedish},
    {18, u"Slovak", u"sk", 1051, kSlovak},
    {19, u"Hungarian", u"hu", 1038, kHungarian},
    {20, u"Traditional_Chinese", u"zhtw", 1028, kTraditionalChinese},
    {21, u"Hebrew", u"he", 1037, kHebrew},
    {22, u"Korean", u"ko", 1042, kKorean},
    {23, u"Romanian", u"ro", 1048, kRomanian},
    {24, u"Bulgarian", u"bg", 1026, kBulgarian},
    {25, u"Thai", u"th", 1054, kThai},
    {26, u"Greek", u"el", 1032, kGreek},
    {27, u"Vietnamese", u"vi", 1066, kVietnamese},
    {28, u"Ukrainian", u"uk", 1058, kUkrainian},
    {29, u"Kazakh", u"kz", 1087, kKazakh},
    {30, u"Azerbaijan", u"az", 1068, kAzerbaijan},
}};

// Starts at English, the answer until a choice is made.
std::atomic<int> g_managerIndex{1};  // the manager's choice, read by its title lookup

// Null for an index out of range, including the -1 of a failed name search; the callers each
// supply an English default.
const RelayLanguage* row(int index)
{
    if (index < 0 || index >= static_cast<int>(kLanguages.size())) return nullptr;
    return &kLanguages[static_cast<size_t>(index)];
}

// A name in unrecognised gives -1 although the table has it, which sends the caller on to its
// fallback. Names must match exactly, including case.
int indexOfName(std::u16string_view name, std::initializer_list<std::u16string_view> unrecognised)
{
    for (std::u16string_view skipped : unrecognised)
        if (name == skipped) return -1;
    for (const auto& language : kLanguages)
        if (language.name == name) return language.index;
    return -1;
}

// The product key's "Language" (a buffer of 256 bytes), or nothing when the key can't be opened.
struct ProductLanguage {
    // Kept apart from read because ChooseManagerLanguage treats a key that can't be opened
    // differently from one without a usable value.
    bool opened = false;
    bool read = false;
    std::u16string name;
};

ProductLanguage readProductLanguage(const std::u16string& keyPath)
{
    ProductLanguage result;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return result;
    result.opened = true;
    WCHAR value[128] = {};
    DWORD size = sizeof value;
    DWORD type = 0;
    // A value over 256 bytes fails with ERROR_MORE_DATA, and one of another type is refused; in
    // both cases opened is true and read stays false.
    if (RegQueryValueExW(key, u"Language", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        result.read = true;
        // The stored text may lack its terminator (setup writes it without one).
        size_t chars = size / sizeof(WCHAR);
        // A value that fills the whole buffer counts 128 characters and is held to 127.
        if (chars > 127) chars = 127;
        result.name.assign(value, chars);
        // When the terminator was stored it is part of size: German then takes 14 bytes, so 7
        // characters, and is cut back to 6 here. Otherwise the name would equal no table entry.
        if (auto end = result.name.find(u'\0'); end != std::u16string::npos) result.name.resize(end);
    }
    RegCloseKey(key);
    return result;
}

// Fills in folder and prefix, then swaps the placeholder for the suffix. The search runs from the
// end because the pattern's XXXX follows both inserted texts, so the same letters in a folder name
// stay untouched. No separator is added: moduleFolder must end in a backslash.
std::u16string fromTemplate(std::u16string_view pattern, std::u16string_view moduleFolder,
                            std::u16string_view prefix, std::u16string_view suffix)
{
    std::u16string text = ps::format(std::u16string(pattern).c_str(), std::u16string(moduleFolder).c_str(),
                                     std::u16string(prefix).c_str());
    if (auto at = text.rfind(u"XXXX"); at != std::u16string::npos) text.replace(at, 4, suffix);
    return text;
}

}  // namespace

std::span<const RelayLanguage> RelayLanguages() { return kLanguages; }

// Compares the whole id, sublanguage included: 3079 gives 8, German, and an id in no list gives 1,
// English.
int LanguageIndexOfSystemId(LANGID language)
{
    for (const auto& row : kLanguages)
        for (LANGID id : row.systemLanguages)
            if (id == language) return row.index;
    return 1;
}

std::u16string_view LanguageSuffix(int index)
{
    const RelayLanguage* r = row(index);
    return r ? r->suffix : u"enus";
}

LANGID RegisterLanguageId(int index)
{
    const RelayLanguage* r = row(index);
    return r ? r->registerLanguage : LANGID{1033};
}

int ManagerLanguageOfName(std::u16string_view name) { return indexOfName(name, {u"Finnish", u"Dutch"}); }

// Refuses Danish and Slovak as well, so the same registry text can lead the manager and the
// register program to different languages.
int RegisterLanguageOfName(std::u16string_view name)
{
    return indexOfName(name, {u"Danish", u"Slovak", u"Finnish", u"Dutch"});
}

// A usable registry name comes first. HasEnglish counts only when the product key can't be opened;
// if the key opens but its name is missing or unrecognised, the user's UI language decides even
// with HasEnglish set.
ManagerLanguage ChooseManagerLanguage(LPCWSTR iniPath)
{
    std::u16string registry = ReadIniText(u"TWAIN", u"Registry", iniPath);
    std::u16string prefix = ReadIniText(u"TWAIN", u"File Prefix", iniPath);
    // The prefix is part of the key name: for abc the key is HasEnglish(abc).
    bool hasEnglish = ReadIniFlag(u"TWAIN", ps::format(u"HasEnglish(%s)", prefix.c_str()).c_str(), iniPath);

    int index = -1;
    ProductLanguage product = readProductLanguage(registry);
    if (!product.opened) {
        if (hasEnglish) index = 1;
    } else if (product.read) {
        index = ManagerLanguageOfName(product.name);
    }
    if (index < 0) index = LanguageIndexOfSystemId(GetUserDefaultUILanguage());
    // Stored on every path, so that the title lookup agrees with the suffix returned here.
    g_managerIndex = index;
    return {index, std::u16string(LanguageSuffix(index))};
}

std::u16string_view ManagerLanguageName()
{
    const RelayLanguage* r = row(g_managerIndex);
    return r ? r->name : u"English";
}

std::u16string ResourceLibraryPath(std::u16string_view moduleFolder, std::u16string_view prefix,
                                   std::u16string_view suffix)
{
    return fromTemplate(u"%s%suipakXXXX.dll", moduleFolder, prefix, suffix);
}

std::u16string HelpFilePath(std::u16string_view moduleFolder, std::u16string_view prefix, std::u16string_view suffix)
{
    return fromTemplate(u"%s%sqvhelpXXXX.chm", moduleFolder, prefix, suffix);
}

// Reports only what the registry says; -1 covers an unreadable key, a missing value and a refused
// name alike. ChooseRegisterLanguage adds the fallback.
int GetInstallLanguage(LPCWSTR iniPath)
{
    int index = -1;
    std::u16string registry = ReadIniText(u"TWAIN", u"Registry", iniPath);
    ProductLanguage product = readProductLanguage(registry);
    if (product.read) index = RegisterLanguageOfName(product.name);
    OutputDebugStringW(ps::format(u"GetInstallLanguage lanid is %d", index).c_str());
    return index;
}

// Finds the ini through the running program's file name, so the result depends on which executable
// calls it.
int GetInstallLanguage()
{
    WCHAR ini[260] = {};
    common::GetIniFilePath(ini, kRelayRegisterTailLength);
    return GetInstallLanguage(ini);
}

// Applies to the calling thread only. systemLocale is just logged.
void SetUILanguage(int index, LCID systemLocale)
{
    LANGID language = RegisterLanguageId(index);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // Below major version 6 the thread locale is set, otherwise the thread's UI language, which is
    // also the branch taken when the version query fails.
    if (GetVersionExW(&version) && version.dwMajorVersion < 6)
        SetThreadLocale(language);
    else
        SetThreadUILanguage(language);
    OutputDebugStringW(ps::format(u"SetUILanguage()lanid is %d  oslanid is %x", language, systemLocale).c_str());
}

int ChooseRegisterLanguage()
{
    WCHAR ini[260] = {};
    common::GetIniFilePath(ini, kRelayRegisterTailLength);
    return ChooseRegisterLanguage(ini);
}

int ChooseRegisterLanguage(LPCWSTR iniPath)
{
    int index = GetInstallLanguage(iniPath);
    LCID system = GetSystemDefaultLCID();
    // The low word of an LCID is its LANGID: 0x00010407 gives 0x0407, or 1031, and so index 8. The
    // manager falls back to the user's UI language instead.
    if (index == -1) index = LanguageIndexOfSystemId(static_cast<LANGID>(system & 0xFFFF));
    // Must follow the fallback, since an index of -1 would set English whatever the system
    // language is.
    SetUILanguage(index, system);
    return index;
}

}  // namespace common::relay
