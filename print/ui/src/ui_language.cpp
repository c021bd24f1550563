// Choosing the user-interface language: LANGID -> "llCC" -> suffix, the registry override, the help
// file name, and the decimal-comma and right-to-left flags.
#include "driverui/ui_language.h"

#include <array>
#include <atomic>
#include <string_view>

#include "base/text.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "nls/locale.h"
#include "registry/registry.h"
#include "spool/winspool.h"

namespace driverui {

namespace {

// Picks the language module and the help file name for the user interface. Both choices first ask
// the registry for a suffix under the caller's key and fall back to the user's UI language when
// that read fails. Choosing the module also raises the two flags shared here, so DecimalComma and
// RightToLeftUi depend on GetLanguageSuffix having run first. Choosing the help file leaves the
// flags alone, probes the disk and ends in a fixed English name.
std::atomic<bool> gDecimalComma{false};
std::atomic<bool> gRightToLeft{false};

constexpr size_t kMaxSuffixChars = 127;

bool fileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The printer-driver folder followed by "\3\", where the help files are installed.
std::u16string defaultHelpFolder()
{
    WCHAR folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
        return {};
    return std::u16string(folder) + u"\\3\\";
}

}  // namespace

BOOL ReadSuffixFromRegistry(const WCHAR* name, std::u16string& suffix)
{
    if (!name) return FALSE;
    std::u16string keyName = u"Software\\" + std::u16string(ps::wview(name));
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
    WCHAR text[kMaxSuffixChars + 1] = {};
    // One WCHAR of the zeroed buffer is held back, 254 of 256 bytes, so the text stays terminated
    // even if the stored value is not. A value that does not fit makes the query fail, and the
    // caller's suffix is left as it was.
    DWORD type = 0, size = sizeof text - sizeof(WCHAR);
    LSTATUS rc = RegQueryValueExW(key, u"Suffix", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return FALSE;
    suffix = std::u16string(ps::wview(text));
    return TRUE;
}

BOOL GetLanguageSuffix(const WCHAR* name, std::u16string& ending)
{
    std::u16string suffix;
    if (!ReadSuffixFromRegistry(name, suffix)) {
        auto locale = LocaleNameOfLangId(GetUserDefaultUILanguage());
        suffix = locale ? SuffixOfLocaleName(*locale) : u"enus";
    }
    // The test uses the final suffix, so a registry override steers the flags too: "ar" raises
    // both, "he" just the second.
    if (suffix == u"fr" || suffix == u"it" || suffix == u"ar") gDecimalComma = true;
    if (suffix == u"ar" || suffix == u"he") gRightToLeft = true;
    ending = suffix + u".dll";
    return TRUE;
}

bool DecimalComma() { return gDecimalComma; }
bool RightToLeftUi() { return gRightToLeft; }

void SetLanguageFlagsForTesting(bool decimalComma, bool rightToLeft)
{
    gDecimalComma = decimalComma;
    gRightToLeft = rightToLeft;
}

BOOL BuildHelpFileName(const WCHAR* name, std::u16string_view helpFolder, std::u16string& fileName)
{
    std::u16string language;
    if (!ReadSuffixFromRegistry(name, language))
        language = LocaleNameOfLangId(GetUserDefaultUILanguage()).value_or(std::u16string());
    std::u16string first = u"\\" + std::u16string(kModuleBaseName) + language + u".chm";
    // The six characters cut are ".chm" and the last two letters of the language, so a name ending
    // in "deDE.chm" is tried again as "de.chm".
    std::u16string second = first.substr(0, first.size() >= 6 ? first.size() - 6 : 0) + u".chm";
    for (const std::u16string& candidate : {first, second}) {
        // The leading backslash is dropped for the probe but kept in the result. An empty folder,
        // which defaultHelpFolder gives on failure, skips the probe and leads to the English name.
        if (!helpFolder.empty() && fileExists(std::u16string(helpFolder) + candidate.substr(1))) {
            fileName = candidate;
            return TRUE;
        }
    }
    fileName = u"\\" + std::u16string(kModuleBaseName) + u"enus.chm";
    return TRUE;
}

BOOL BuildHelpFileName(const WCHAR* name, std::u16string& fileName)
{
    return BuildHelpFileName(name, defaultHelpFolder(), fileName);
}

}  // namespace driverui
