// The product keys, the uninstall entry and the Run values. Every text is REG_SZ without terminator.
#include "setup/product_keys.h"

#include <vector>

#include "fs/special_folders.h"
#include "registry/registry.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/file_copy.h"
#include "setup/paths.h"
#include "setup/registry_text.h"
#include "setup/setup_cfg.h"

namespace ps::setup {

namespace {

// Ends in a backslash because the display name is appended to it directly as the entry's key name;
// kRunKey is used whole and has none.
constexpr char16_t kUninstallRoot[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char16_t kRunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The status monitor's folder: roaming application data, "\Tavrin", then the publisher (or "\Tavrin"
// once more when the package names none).
std::u16string statusMonitorFolder()
{
    std::u16string publisher = cfgText(cfg::kPublisher);
    std::u16string folder = specialFolder(CSIDL_APPDATA | CSIDL_FLAG_CREATE) + u"\\Tavrin";
    return folder + u"\\" + (publisher.empty() ? std::u16string(u"Tavrin") : publisher);
}

}  // namespace

// Returns 0 when all values are written and 3 at the first failure. Nothing is rolled back, so
// after a 3 the values written before it stay in the registry. The key name serves twice: as the
// key below Software and as the attribute value that selects the type text in the configuration.
int WriteProductKeys(std::u16string_view timeText, std::u16string_view keyName, std::u16string_view language,
                     std::u16string_view suffix, std::u16string_view ipText)
{
    // Empty when no selected element has an attribute equal to keyName; the Type value is then
    // still written, as an empty text.
    std::u16string type = cfgTextByKey(cfg::kKeyType, keyName);
    std::u16string programFiles = specialFolder(CSIDL_PROGRAM_FILES);
    std::u16string productKey = u"Software\\" + std::u16string(keyName);

    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, productKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return 3;
    // Only the creation matters here; writeTextAt opens the key again for each value.
    RegCloseKey(key);

    // Each value with its own open and close, in this order; the first failure ends the walk.
    struct Value {
        // The members are views, so each text put into a Value must live in a named string or a
        // parameter until the loop over its array has finished.
        std::u16string_view subKey, name, text;
    };
    const Value values[] = {
        {u"", u"Language", language},          {u"", u"Suffix", suffix},
        {u"", u"IP", ipText},                  {u"", u"IP TIME", timeText},
        {u"Printer", u"Printer", programFiles}, {u"Scanner", u"Scanner", programFiles},
    };
    // An empty subKey means the base key itself. With the base Software\X, the Printer entry lands
    // in the key Software\X\Printer, while Language lands in Software\X.
    auto write = [&](const std::u16string& base, const Value& v) {
        return writeTextAt(HKEY_LOCAL_MACHINE, v.subKey.empty() ? base : base + u"\\" + std::u16string(v.subKey), v.name,
                           v.text);
    };
    for (const Value& v : values)
        if (!write(productKey, v)) return 3;

    // On 64-bit Windows, 32-bit programs that open a key below HKLM\Software are redirected to
    // Wow6432Node, so they get their own copy. Its layout differs: Printer, Scanner and Scantool
    // are values directly in the key, not in subkeys of the same names.
    if (Is64BitWindows()) {
        std::u16string wowKey = u"SOFTWARE\\Wow6432Node\\" + std::u16string(keyName);
        const Value wowValues[] = {{u"", u"Language", language},
                                   {u"", u"Suffix", suffix},
                                   {u"", u"Printer", programFiles},
                                   {u"", u"Scanner", programFiles},
                                   {u"", u"Scantool", programFiles}};
        for (const Value& v : wowValues)
            if (!write(wowKey, v)) return 3;
    }

    // Kept in a local because the array below holds only a view of it.
    std::u16string monitor = statusMonitorFolder();
    const Value tail[] = {{u"Scantool", u"Scantool", programFiles}, {u"", u"Type", type}, {u"", u"StatusMonitor", monitor}};
    for (const Value& v : tail)
        if (!write(productKey, v)) return 3;
    return 0;
}

std::u16string uninstallerFolder()
{
    return joinPath(joinPath(systemFolder(), cfgListTexts(cfg::kFolderDir)), cfgText(cfg::kUisName));
}

std::optional<std::u16string> uninstallerProgram()
{
    std::u16string program = replaceSystembit(cfgText(cfg::kUisExe));
    if (program.empty() || !fileExists(joinPath(packageFolder(), program))) return std::nullopt;
    return joinPath(uninstallerFolder(), fileNamePart(program));
}

// The display name is both the name of the entry's key and its DisplayName value, so a second call
// with the same name overwrites the same entry. Returns 3 at the first value that cannot be
// written, else 0.
int WriteInstallInfo(std::u16string_view displayName)
{
    std::u16string url = cfgText(cfg::kUrl);
    if (url.empty()) url = cfg::kBuiltinUrl;
    std::u16string company = cfgText(cfg::kCompany);
    if (company.empty())
        company = uiLanguageName() == u"Simplified_Chinese" ? cfg::kBuiltinCompanyChinese : cfg::kBuiltinCompanyEnglish;
    // Without an argument the one setup program runs the installer, so the entry asks for the
    // uninstaller mode; the quotes keep a path with blanks from starting another program.
    auto program = uninstallerProgram();
    // Without an uninstaller program the value is just the folder path, with neither quotes nor
    // switch.
    std::u16string uninstall = program ? u"\"" + *program + u"\" -uninstall" : uninstallerFolder();

    // The second member owns its text, since several of these are temporaries that a view would
    // outlive.
    const std::pair<std::u16string_view, std::u16string> values[] = {
        {u"DisplayName", std::u16string(displayName)},
        {u"DisplayIcon", systemFolder() + cfgText(cfg::kIconName)},
        {u"URLInfoAbout", url},
        {u"DisplayVersion", cfgText(cfg::kDrvPackageVer)},
        {u"Publisher", company},
        {u"UninstallString", uninstall},
    };
    std::u16string key = kUninstallRoot + std::u16string(displayName);
    for (const auto& [name, text] : values)
        if (!writeTextAt(HKEY_LOCAL_MACHINE, key, name, text)) return 3;
    return 0;
}

// The first printer queue whose product key opens decides, and later queues are not looked at. If
// that key has no readable Language, the result is an empty language and still 0. On 3 no key
// could be opened and the caller's string is left as it was.
int ReadInstalledLanguage(std::u16string& language)
{
    std::vector<CfgRecord> queues;
    CfgGetList(cfg::kPrinterQueue, u"ID", queues);
    for (const auto& queue : queues) {
        HKEY key = nullptr;
        std::u16string path = u"Software\\" + std::u16string(queue.text);
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        auto text = readText(key, u"Language", 256);
        RegCloseKey(key);
        // 256 bytes hold 128 UTF-16 units; the cut to 127 leaves one unit for a terminator in a
        // buffer of that size.
        language = text.value_or(u"").substr(0, 127);
        return 0;
    }
    return 3;
}

int AddRunValue(std::u16string_view command, std::u16string_view valueName)
{
    // A command longer than 1023 characters is cut without an error.
    return writeTextAt(HKEY_LOCAL_MACHINE, kRunKey, valueName, command.substr(0, 1023)) ? 0 : 3;
}

}  // namespace ps::setup
