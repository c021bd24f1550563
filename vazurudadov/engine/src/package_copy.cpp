// The package copy: common and uninstaller files, TWAIN and program files, the runtime installer, the
// ActiveX control, and the install folder with the package folders, the printer INF and its companions.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/endian.h"
#include "base/message_box.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "module/library.h"
#include "module/version.h"
#include "process/process.h"
#include "ui/window.h"
#include "process/shell.h"
#include "registry/registry.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/file_copy.h"
#include "setup/file_routines.h"
#include "setup/install_engine.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"
#include "setup/shortcuts.h"
#include "setup/system_checks.h"

namespace ps::setup {

namespace {

// Both registry lookups, for the key itself and for its module path, are built from this class id,
// so they cannot drift apart.
constexpr char16_t kFlashClassId[] = u"{D27CDB6E-AE6D-11CF-96B8-444553540000}";

// Guards the folder that CopyProgramFiles stores and CopyPackageFiles later hands to
// RunRuntimeInstaller. The folder is empty until a matching entry has been copied.
std::mutex g_runtimeFolderLock;
std::u16string g_runtimeFolder;

// The view may lack a terminating zero, so a string is made for the call.
void debugLine(std::u16string_view text) { OutputDebugStringW(std::u16string(text).c_str()); }

// A folder made when missing and given normal attributes.
void makeFolder(const std::u16string& folder)
{
    // CreateDirectoryW makes one level only, so the parent must exist. A folder that is already
    // there keeps its attributes.
    if (!PathFileExistsW(folder.c_str())) {
        CreateDirectoryW(folder.c_str(), nullptr);
        SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The registered module path of the control (the default value of its InprocServer32 key).
std::u16string registeredModulePath()
{
    std::u16string key = u"CLSID\\" + std::u16string(kFlashClassId) + u"\\InprocServer32";
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return {};
    WCHAR path[MAX_PATH] = {};
    // The size leaves out the last character, because registry text may be stored without a
    // terminator; the zeroed buffer then always ends the string.
    DWORD size = sizeof path - sizeof(WCHAR), type = 0;
    RegQueryValueExW(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(handle);
    return std::u16string(ps::wview(path));
}

// The file's product version text in its first translation, or empty when it cannot be read.
std::u16string productVersionText(const std::u16string& path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) return {};
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data())) return {};
    LPVOID value = nullptr;
    UINT length = 0;
    // A translation is two 16-bit words, language and code page, hence the minimum of four bytes.
    if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length) || length < 4) return {};
    char name[64];
    // The words are written as four hex digits each: 0x0409 and 0x04b0 give the block name
    // 040904b0.
    std::snprintf(name, sizeof name, "\\StringFileInfo\\%04x%04x\\ProductVersion", ps::le16(value),
                  ps::le16(static_cast<const char*>(value) + 2));
    std::u16string query = ps::to_utf16(name);
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return {};
    // The value points into block, so the text must be copied out before block goes away. The copy
    // stops at the first zero, as the length can include the terminator.
    std::u16string_view text(static_cast<const char16_t*>(value), length);
    return std::u16string(text.substr(0, text.find(u'\0')));
}

}  // namespace

// Returns a copy made under the lock, so the caller's text is unaffected by a later set.
std::u16string runtimeInstallerFolder()
{
    std::lock_guard guard(g_runtimeFolderLock);
    return g_runtimeFolder;
}

void setRuntimeInstallerFolder(std::u16string folder)
{
    std::lock_guard guard(g_runtimeFolderLock);
    g_runtimeFolder = std::move(folder);
}

// Runs the copy steps in a fixed order and posts progress values from 5 to 25 between them. The
// only return value is 1; a missing printer INF ends the process instead, after the shared files
// have already been copied.
int CDlg_Install::CopyPackageFiles()
{
    CopyUninstallerFiles(uiLanguageName());
    CopyTwainFiles();
    CopyProgramFiles();
    // Must follow CopyProgramFiles, which is what records the folder in this run.
    RunRuntimeInstaller(runtimeInstallerFolder());
    CopySetupCFGToSystemDir();
    InstallFlashControl();
    post(1, 5);

    const std::u16string package = packageFolder();
    const std::u16string inf = replaceSystembit(cfgTextByKey(cfg::kInfInPackage, u"PRINTER"));
    const std::u16string infSource = joinPath(package, inf);
    // The empty test is needed because joining an empty name yields the package folder itself.
    if (inf.empty() || !fileExists(infSource)) {
        std::u16string text = infSource + loadResText(201), caption = loadResText(156);
        ShowMessageBox(MB_ICONWARNING, m_request.m_szLanguage, m_hWnd, text.c_str(), caption.c_str());
        ExitProcess(1);
    }

    post(1, 10);
    std::u16string installFolder = m_request.m_szProgramFiles;
    // Each entry adds one level below the previous one: entries A and B make Program Files\A and
    // then Program Files\A\B. Creating them one at a time meets makeFolder's need for an existing
    // parent.
    for (const auto& dir : cfgListTexts(cfg::kFolderDir)) {
        installFolder = joinPath(installFolder, dir);
        makeFolder(installFolder);
    }

    post(1, 15);
    for (const auto& value : cfgListTexts(cfg::kSourceFolderToTemp)) {
        std::u16string folder = replaceSystembit(value);
        std::u16string target = joinPath(installFolder, folder);
        CreateFolderPath(target);
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        // The value names a folder relative to the current folder, as the shell starts setup in its own.
        WCHAR current[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, current);
        std::u16string source = joinPath(ps::wview(current), folder);
        // The size is in bytes and includes the terminator, so a path of 10 characters passes 22.
        CopyPackageFolderOrExit(m_hWnd, source, target, (source.size() + 1) * sizeof(char16_t), m_request.m_szLanguage);
    }

    post(1, 25);
    // The INF keeps its package-relative place; the folders along it are made first, else a package
    // whose INF lies below a sub-folder would copy nothing.
    const std::u16string infTarget = joinPath(installFolder, inf);
    CreateFolderPath(std::u16string(folderPart(infTarget)));
    copyToName(infSource, infTarget);
    for (const auto* list : {cfg::kCatFile, cfg::kHelpFile})
        for (const auto& value : cfgListTexts(list)) {
            // Catalogue and help files keep their package-relative place, just as the INF does, so
            // relative references between them still hold after the copy.
            std::u16string file = replaceSystembit(value);
            std::u16string target = joinPath(installFolder, file);
            CreateFolderPath(std::u16string(folderPart(target)));
            copyToName(joinPath(package, file), target);
        }
    return 1;
}

void CopyTwainFiles()
{
    // The base is the parent of the Windows folder, for example C: for C:\Windows.
    const std::u16string base(folderPart(windowsFolder()));
    std::vector<CfgRecord> targets;
    CfgGetList(cfg::kTwainDstName, u"ID", targets);
    const std::vector<std::u16string> sources = cfgListTexts(cfg::kTwainSourceFile);
    for (const auto& element : targets) {
        // The text is appended directly, without joinPath, so the configured value has to bring
        // its own leading backslash.
        std::u16string target = base + std::u16string(ps::wview(element.text));
        CreateFolderPath(target);
        for (const auto& text : sources) {
            std::u16string source = joinPath(packageFolder(), replaceSystembit(text));
            // Sources absent from the package are skipped. The others land directly in the target
            // under their bare file name, without their package sub-folder.
            if (fileExists(source)) copyToName(source, joinPath(target, fileNamePart(source)));
        }
    }
}

// Each target folder's ID selects the file records copied into it. Ordinary entries are single
// files from the package folder, while entries containing OCR_FILE are whole folders beside the
// setup program.
void CDlg_Install::CopyProgramFiles()
{
    debugLine(u"Ready Copy files to Program...");
    std::vector<CfgRecord> targets;
    CfgGetList(std::u16string(cfg::kProgramDst) + cfg::kBitnessGroup, u"ID", targets);
    for (const auto& element : targets) {
        std::u16string target = joinPath(m_request.m_szProgramFiles, ps::wview(element.text));
        CreateFolderPath(target);
        std::vector<CfgRecord> files;
        // The attribute read with the target list is the ID, which ties a target to its own group
        // of source files.
        CfgGetRecord(cfg::kProgramSourceFile, ps::wview(element.attribute), files);
        for (const auto& file : files) {
            std::u16string text = replaceSystembit(ps::wview(file.text));
            debugLine(u"Files is checking to copy...");
            if (text.find(u"OCR_FILE") != std::u16string::npos) {
                std::u16string source = joinPath(folderPart(programPath()), text);
                debugLine(source);
                CopyProgramFolder(source, target);
                // The runtime installer is later started from this target. If several entries
                // match, the last one wins.
                setRuntimeInstallerFolder(target);
            } else {
                std::u16string source = joinPath(packageFolder(), text);
                debugLine(source);
                if (fileExists(source)) {
                    debugLine(u"files is coping....");
                    copyToName(source, joinPath(target, fileNamePart(source)));
                }
            }
        }
    }
}

// Copies a tree by calling itself for each sub-folder. The source may be a plain folder or already
// end in *.*; both are brought to the pattern form, and the folder is then taken back out of it.
void CopyProgramFolder(std::u16string_view source, std::u16string_view target)
{
    std::u16string to(target);
    // The target must exist before files are copied into it, and creating one level is enough
    // because each recursive call makes its own. An existing folder simply makes this call fail
    // without effect.
    CreateDirectoryW(to.c_str(), nullptr);
    std::u16string pattern(source);
    if (pattern.find(u"*.*") == std::u16string::npos) pattern = joinPath(pattern, u"*.*");
    const std::u16string from(folderPart(pattern));
    forEachEntry(pattern, [&](const WIN32_FIND_DATAW& data) {
        std::u16string name(ps::wview(data.cFileName));
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) CopyProgramFolder(joinPath(from, name), joinPath(to, name));
        else CopyFileW(joinPath(from, name).c_str(), joinPath(to, name).c_str(), FALSE);
    });
}

void CDlg_Install::RunRuntimeInstaller(std::u16string_view folder)
{
    debugLine(folder);
    debugLine(u"x32运行时库执行");
    // Without a folder the program would be looked for at the drive's root, where anything may lie.
    if (folder.empty()) {
        debugLine(u"no runtime installer folder: the runtime installer is not started");
        return;
    }
    std::u16string program = std::u16string(folder) + u"\\vc_redist.x86.exe";
    // The call does not wait for the installer, so the remaining copy steps run while it may still
    // be working.
    ShellExecuteW(m_hWnd, u"open", program.c_str(), u"/install /quiet /norestart", nullptr, SW_HIDE);
}

// Tests only that the class key exists; whether its module is present is left to
// GetFlashControlState.
bool IsFlashControlRegistered()
{
    std::u16string key = u"CLSID\\" + std::u16string(kFlashClassId);
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

// Returns 0 when the registered module has major version 9 or later, 3 when it is older, and 2
// when the path, the file or its version text is missing. Only result 3 fills modulePath.
int GetFlashControlState(std::u16string& modulePath)
{
    std::u16string path = registeredModulePath();
    if (path.empty() || !fileExists(path)) return 2;
    std::u16string text = productVersionText(path);
    if (text.empty()) return 2;
    int major = 0;
    // Only leading digits count, so "9,0" gives 9 and result 0, while "8,5" gives 8 and result 3.
    // Text with dots works too, as the loop stops at the first non-digit. Text without a leading
    // digit counts as 0.
    for (char16_t c : text.substr(0, text.find(u','))) {
        if (c < u'0' || c > u'9') break;
        major = major * 10 + (c - u'0');
    }
    if (major >= 9) return 0;
    modulePath = path;
    return 3;
}

void CDlg_Install::InstallFlashControl()
{
    const std::u16string file = replaceSystembit(cfgTextByKey(cfg::kNormalDll, u"Flash"));
    // A configuration without an entry for the control means there is nothing to install.
    if (file.empty()) return;
    std::u16string modulePath;
    // The registration test comes first, so modulePath is filled only for a registered control
    // that is too old.
    if (IsFlashControlRegistered() && GetFlashControlState(modulePath) == 0) return;
    // The old module's place is preferred, then the registered path even if its file is gone, and
    // last the system folder. Writing to the registered path keeps the existing registration
    // pointing at the new file.
    if (modulePath.empty()) modulePath = registeredModulePath();
    if (modulePath.empty()) modulePath = joinPath(systemFolder(), fileNamePart(file));
    const std::u16string source = joinPath(packageFolder(), file);
    if (copyToNameRestartable(source, modulePath)) {
        // The file just written is the one registered.
        SetFileAttributesW(existingForm(modulePath).c_str(), FILE_ATTRIBUTE_NORMAL);
        // The control registers itself through its own exported entry point, so the module must
        // stay loaded until that call returns. If it cannot be loaded or lacks the export, the
        // step is passed over quietly.
        if (HMODULE module = LoadLibraryW(modulePath.c_str())) {
            using Register = HRESULT (*)();
            if (auto registerServer = reinterpret_cast<Register>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")))) registerServer();
            FreeLibrary(module);
        }
    } else {
        // A failed copy is only reported; the installation goes on.
        std::u16string text = loadResText(182), caption = loadResText(156);
        ShowMessageBox(MB_OK, m_request.m_szLanguage, m_hWnd, text.c_str(), caption.c_str());
    }
}

}  // namespace ps::setup
