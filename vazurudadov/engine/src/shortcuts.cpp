// Start-menu and desktop links, and the uninstaller's files.
#include "setup/shortcuts.h"

#include <memory>
#include <vector>

#include "base/debug.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "registry/registry.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/file_copy.h"
#include "setup/paths.h"
#include "setup/registry_text.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"
#include "shell/shell_link.h"

namespace ps::setup {

namespace {

constexpr int kShowCommand = 5;  // SW_SHOW
constexpr char16_t kShellFolders[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

void createLevel(const std::u16string& folder, bool normalAttributes)
{
    if (!PathFileExistsW(folder.c_str())) CreateDirectoryW(folder.c_str(), nullptr);
    if (normalAttributes) SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The base followed by each part, every level created when missing.
std::u16string createLevels(std::u16string folder, const std::vector<std::u16string>& parts, bool normalAttributes)
{
    for (const auto& part : parts) {
        folder = joinPath(folder, part);
        createLevel(folder, normalAttributes);
    }
    return folder;
}

struct Link {
    std::u16string file, target, arguments, description, workingDirectory;
    bool show = false;  // SW_SHOW; otherwise the link keeps its default show command
};

enum class Saved { yes, no, noObject };

// A COM interface pointer that releases its reference when it goes.
struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using ComRef = std::unique_ptr<Interface, Releaser>;

// One link through the shell's link object. noObject: the object or its file interface could not be
// had, which ends a chain of links.
Saved saveLink(const Link& link)
{
    IShellLinkW* shellLinkOut = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLinkOut))))
        return Saved::noObject;
    ComRef<IShellLinkW> shellLink(shellLinkOut);
    IPersistFile* fileOut = nullptr;
    if (FAILED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&fileOut)))) return Saved::noObject;
    ComRef<IPersistFile> file(fileOut);
    shellLink->SetPath(link.target.c_str());
    if (!link.arguments.empty()) shellLink->SetArguments(link.arguments.c_str());
    if (!link.description.empty()) shellLink->SetDescription(link.description.c_str());
    if (!link.workingDirectory.empty()) shellLink->SetWorkingDirectory(link.workingDirectory.c_str());
    if (link.show) shellLink->SetShowCmd(kShowCommand);
    return SUCCEEDED(file->Save(link.file.c_str(), TRUE)) ? Saved::yes : Saved::no;
}

// A package file's name as the file search spells it; the configured name when it is not there.
std::u16string packageFileName(std::u16string_view packagePath)
{
    auto found = findPackageFile(joinPath(packageFolder(), packagePath));
    return std::u16string(fileNamePart(found ? *found : std::u16string(packagePath)));
}

}  // namespace

std::u16string createUninstallerFolder()
{
    std::vector<std::u16string> levels = cfgListTexts(cfg::kFolderDir);
    levels.push_back(cfgText(cfg::kUisName));
    return createLevels(systemFolder(), levels, true);
}

std::u16string startMenuGroupFolder(std::u16string_view model)
{
    HKEY key = nullptr;
    std::u16string programs;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kShellFolders, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        programs = readText(key, u"Common Programs", 256).value_or(u"");
        RegCloseKey(key);
    }
    std::u16string windows = windowsFolder();
    // Windows installed on another drive: the programs folder moves to that drive.
    if (!programs.empty() && windows.size() > 1 && windows[1] == u':' && (windows[0] | 0x20) != u'c')
        programs[0] = windows[0];
    std::u16string oem = cfgText(cfg::kOemFolder);
    if (oem.empty()) {
        auto dirs = cfgListTexts(cfg::kFolderDir);
        oem = dirs.empty() ? u"" : dirs.front();
    }
    // A fresh machine of the sandbox may lack the programs folder itself (on the moved drive above all).
    CreateFolderPath(programs);
    return createLevels(programs, {oem, std::u16string(model)}, false);
}

void CreateStartMenuShortcuts(std::u16string_view languageName, std::u16string_view programFolder,
                              std::u16string_view model)
{
    std::u16string group = startMenuGroupFolder(model);
    std::u16string language(languageName);
    std::u16string programs = createLevels(std::u16string(programFolder), cfgListTexts(cfg::kFolderDir), true);
    CoInitialize(nullptr);

    // Help: the help file of the language in the printer driver folder's "3".
    std::u16string help = cfgTextByKey(cfg::kHelpFile, language);
    Link helpLink{group + loadResText(209), printerDriverFolder() + u"\\3\\" + packageFileName(help), u"",
                  loadResText(210), u"", true};
    Saved saved = saveLink(helpLink);
    if (saved == Saved::yes) {
        // Without an argument the one setup program runs the installer: the link asks for the uninstaller.
        std::u16string uninstaller = packageFileName(replaceSystembit(cfgText(cfg::kUisExe)));
        saved = saveLink({group + loadResText(211), joinPath(createUninstallerFolder(), uninstaller), u"-uninstall",
                          loadResText(212), u"", true});
    }

    // The Wi-Fi tool, once per Model_Info entry of the model whose type is "3" or "4". A package without
    // the tool only goes without that link.
    std::vector<CfgRecord> models;
    CfgGetList(cfg::kModelInfo, u"type", models);
    std::u16string wifi = replaceSystembit(cfgText(cfg::kWifiExe));
    std::u16string callInfo = cfgText(cfg::kCallInfo);
    for (const auto& entry : models) {
        if (saved == Saved::noObject) break;
        std::u16string_view type = entry.attribute;
        if (ps::wview(entry.text) != model || (type != u"3" && type != u"4") || wifi.empty()) continue;
        std::u16string arguments = callInfo.empty() ? u"" : u" \"" + callInfo + u"\" \"" + language + u"\"";
        saved = saveLink({group + loadResText(173), joinPath(programs, wifi), arguments, u"", u"", true});
    }
    if (saved == Saved::noObject) return CoUninitialize();

    std::u16string push = cfgText(cfg::kPushExe);
    if (!push.empty()) {
        std::u16string name = cfgTextByKey(cfg::kScanRelayName, language);
        std::u16string file = name.empty() ? group + loadResText(240) : group + u"\\" + name + u".lnk";
        saved = saveLink({file, joinPath(programs, push), u"", loadResText(241), u"", false});
        std::u16string app = cfgText(cfg::kAppExe);
        if (saved == Saved::yes && !app.empty()) {
            std::u16string appName = cfgTextByKey(cfg::kScanAppName, language);
            std::u16string shown = appName.empty() ? loadResText(243) : appName;
            saveLink({group + u"\\" + shown + u".lnk", joinPath(programs, app), u"\"" + std::u16string(model) + u"\"",
                      appName.empty() ? loadResText(242) : appName, u"", false});
        }
    }
    CoUninitialize();
}

bool CreateScanDesktopShortcut(std::u16string_view baseName, std::u16string_view programFolder,
                               std::u16string_view deviceName)
{
    if (FAILED(CoInitialize(nullptr))) return false;
    std::u16string desktop = specialFolder(CSIDL_DESKTOPDIRECTORY);
    bool saved = false;
    if (!desktop.empty()) {
        std::u16string folder(programFolder);
        Link link{desktop + u"\\" + std::u16string(baseName) + u" " + std::u16string(deviceName) + u".lnk",
                  joinPath(folder, fileNamePart(cfgText(cfg::kAppExe))), u"\"" + std::u16string(deviceName) + u"\"", u"",
                  folder, false};
        saved = saveLink(link) == Saved::yes;
    }
    CoUninitialize();
    return saved;
}

void CopyUninstallerFiles(std::u16string_view languageName)
{
    std::u16string folder = createUninstallerFolder();
    std::u16string language(languageName);
    const std::u16string own[] = {cfgText(cfg::kIconFile), replaceSystembit(cfgTextByKey(cfg::kUnsetupDll, language)),
                                  replaceSystembit(cfgText(cfg::kUisExe))};
    for (const auto& file : own)
        if (!file.empty()) copyIntoFolder(joinPath(packageFolder(), file), folder);

    // The copy lists of this Windows generation.
    std::u16string style = GetStyleSwitch();
    for (const char16_t* group : {cfg::kCommonGroup, cfg::kBitnessGroup}) {
        for (const auto& entry : copyListEntries(style, group)) {
            CreateFolderPath(entry.folder);
            for (const auto& file : entry.files) copyIntoFolder(joinPath(packageFolder(), file), entry.folder);
        }
    }
    std::u16string help = cfgTextByKey(cfg::kHelpFile, language);
    if (!help.empty()) copyIntoFolder(joinPath(packageFolder(), help), printerDriverFolder() + u"\\3");
}

}  // namespace ps::setup
