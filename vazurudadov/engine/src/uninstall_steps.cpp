// The uninstall engine's own steps: the printer UI's removal, the driver packages, the registry
// entries, the program files, the product keys and folders of each model, and the re-install marks.
#include <cstdio>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "process/process.h"
#include "process/shell.h"
#include "registry/registry.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/file_copy.h"
#include "setup/file_routines.h"
#include "setup/paths.h"
#include "setup/processes.h"
#include "setup/registry_text.h"
#include "setup/removal.h"
#include "setup/setup_cfg.h"
#include "setup/uninstall_engine.h"
#include "sync/wait.h"
#include "ui/window.h"
#include "difx_library.h"
#include "registry_keys.h"

namespace ps::setup {

namespace {

// Carries out the single removal steps that the uninstall sequences call, from printer queues and
// driver packages to registry keys, folders and the program itself. The steps take their targets
// from the setup configuration or the caller's model list and can be called separately, but
// DeleteModelKey relies on DeleteProductKeyValues having emptied the key. Many begin with a check
// for an empty name, because a missing part would turn a product's path or key into its shared
// parent. Most failures are passed over, so that an uninstall can run on a half-removed product.
constexpr char16_t kRunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char16_t kV3Drivers[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";
constexpr char16_t kPrinters[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
constexpr char16_t kShellFolders[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A key that cannot be opened also counts as 0; the caller's RegDeleteKeyW still refuses a key
// that has subkeys.
DWORD subkeyCount(HKEY parent, const std::u16string& name)
{
    Key key;
    if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, &key.handle) != ERROR_SUCCESS) return 0;
    return static_cast<DWORD>(subkeyNames(key.handle).size());
}

// Compares whole names, case included. Empty model texts are passed over, so an empty driver name
// never counts as the package's own.
bool isModelText(const std::vector<UninstallModel>& models, std::u16string_view name)
{
    for (const auto& model : models)
        if (!model.text.empty() && model.text == name) return true;
    return false;
}

// Gives only the top folder name: from "A" and "B" it returns "A", where productFolderPath joins
// both.
std::u16string firstDir()
{
    auto dirs = cfgListTexts(cfg::kFolderDir);
    return dirs.empty() ? std::u16string() : dirs.front();
}

// The two calls of the driver-store path and the forced uninstall of one package INF.
void uninstallPackage(const DifxLibrary& difx, const std::u16string& inf, std::u16string_view prefix)
{
    // Both entry points are needed: the uninstall works on the INF path in the driver store, which
    // only the first can supply.
    if (!difx.getPath || !difx.uninstall) return;
    DWORD length = 0;
    // Asks for the length alone. The buffer below gets one character more, so the text is
    // terminated in any case.
    difx.getPath(inf.c_str(), nullptr, &length);
    std::u16string path(length + 1, u'\0');
    if (difx.getPath(inf.c_str(), path.data(), &length) != ERROR_SUCCESS)
        debugLine(std::u16string(prefix) + u"DriverPackageGetPath step 2 fail !!!");
    // Cuts the string at its terminator; the spare characters would otherwise stay part of its
    // size and spoil the text joined or logged from it.
    path.resize(ps::wlen(path.c_str()));
    debugLine(std::u16string(prefix) + u"DriverStoreInfPath's inf path!!");
    debugLine(path);
    BOOL reboot = FALSE;
    if (difx.uninstall(path.c_str(), kDifxForce, nullptr, &reboot) != ERROR_SUCCESS)
        debugLine(std::u16string(prefix) + u"DriverPackageUninstall fail !!!");
}

std::u16string programFiles() { return specialFolder(CSIDL_PROGRAM_FILES); }

}  // namespace

// Has rundll32 call the printer UI to delete the local queue and returns only when that process
// has ended, so the caller's own spooler deletion never runs at the same time. Nothing is reported
// back; DeleteOnePrinter follows up with deleteQueue for that reason.
void RunPrintUiDelete(std::u16string_view printerName)
{
    // The name stands between quotation marks on the command line. One inside it would end the
    // argument early and turn the rest into further switches.
    if (printerName.find(u'"') != std::u16string_view::npos) {
        debugLine(u"a printer name holding a quotation mark is not passed to the printer UI");
        return;
    }
    std::u16string program = systemFolder() + u"\\rundll32.exe";
    // CreateProcessW may write to its command line, so this string must not be const.
    std::u16string line = u"\"" + program + u"\" printui.dll,PrintUIEntry /dl /n \"" + std::u16string(printerName) + u"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return;
    // There is no time limit: the uninstall stands still for as long as the printer UI process
    // lives.
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

// Uninstalls each package INF of the configuration that is found in the install folder. Without
// the DIFx library nothing happens, and a missing INF is skipped without ending the loop.
void UninstallPrinterPackages()
{
    DifxLibrary difx(programFiles());
    if (!difx) return;
    const std::u16string folder = installFolder(programFiles());
    for (const auto& text : cfgListTexts(cfg::kInfInPackage)) {
        // Upper case makes the EWS test below independent of spelling. The same text then serves
        // as the file name, which works because Windows ignores case there.
        std::u16string name = ps::upperCase(replaceSystembit(text));
        if (name.find(u"EWS") != std::u16string::npos) {
            debugLine(u"Got the EWS inf in unintall");
            continue;
        }
        std::u16string inf = folder + u"\\" + name;
        if (!fileExists(inf)) {
            debugLine(u"Can't find atchINF!");
            continue;
        }
        uninstallPackage(difx, inf, u"");
    }
}

// Reads the entry with the key FAX from the same list that UninstallPrinterPackages walks. A
// package without a fax returns before the DIFx library is loaded.
void UninstallFaxPackage()
{
    std::u16string fax = replaceSystembit(cfgTextByKey(cfg::kInfInPackage, u"FAX"));
    if (fax.empty()) return;
    DifxLibrary difx(programFiles());
    if (!difx) return;
    uninstallPackage(difx, installFolder(programFiles()) + u"\\" + fax, u"Fax ");
}

void UninstallScannerPackages()
{
    // Only kind "1", which the sequences treat as multifunction, has scanner packages.
    if (packageKind() != u"1") return;
    DifxLibrary difx(programFiles());
    if (!difx) return;
    const std::u16string folder = installFolder(programFiles());
    for (const auto& text : cfgListTexts(cfg::kScannerInf)) {
        std::u16string inf = folder + u"\\" + replaceSystembit(text);
        if (fileExists(inf)) {
            debugLine(u"Is inf file in TempDirectory path");
            debugLine(inf);
            uninstallPackage(difx, inf, u"");
        }
        Sleep(200);
    }
}

// Deletes the registry leftovers of drivers that the spooler did not remove itself. Opening fails
// if the key is absent, and then there is nothing to do.
void DeleteV3DriverKeys(const std::vector<UninstallModel>& models)
{
    Key drivers;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kV3Drivers, 0, KEY_ALL_ACCESS, &drivers.handle) != ERROR_SUCCESS) return;
    // Only the package's own drivers: another maker's driver whose name merely holds a model ID stays.
    for (const auto& name : subkeyNames(drivers.handle))
        if (isModelText(models, name) && subkeyCount(drivers.handle, name) == 0) RegDeleteKeyW(drivers.handle, name.c_str());
}

void DeletePrinterKeys(const std::vector<UninstallModel>& models)
{
    Key printers;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrinters, 0, KEY_ALL_ACCESS, &printers.handle) != ERROR_SUCCESS) return;
    for (const auto& name : subkeyNames(printers.handle)) {
        bool named = false;
        // A first, loose test: the ID "M100" selects a queue key named "Office M100". The driver
        // stored in the key decides below whether it really goes.
        for (const auto& model : models) named = named || (!model.id.empty() && name.find(model.id) != std::u16string::npos);
        if (!named) continue;
        // A queue of another driver whose name merely holds a model ID stays; a leftover without a
        // driver goes.
        Key printer;
        // A key that cannot be read stays, since its driver is unknown.
        if (RegOpenKeyExW(printers.handle, name.c_str(), 0, KEY_READ, &printer.handle) != ERROR_SUCCESS) continue;
        auto driver = readText(printer.handle, u"Printer Driver");
        // Closed before its tree is deleted, and set to null so that the wrapper does not close
        // the same handle again at the end of the scope.
        RegCloseKey(printer.handle);
        printer.handle = nullptr;
        if (driver && !isModelText(models, *driver)) continue;
        deleteKeyTree(printers.handle, name);
    }
}

// RegDeleteKeyW removes the key only when it has no subkeys. The full uninstall calls this twice,
// the second time after the models are cleaned up.
void DeleteUserSoftwareKey()
{
    std::u16string dir = firstDir();
    if (dir.empty()) return;
    RegDeleteKeyW(HKEY_CURRENT_USER, (u"Software\\" + dir).c_str());
}

void DeleteMonitorRunValue()
{
    std::u16string name = cfgText(cfg::kMonitorKey);
    // With an empty name RegDeleteValueW would address the default value of the Run key, which
    // other programs share.
    if (name.empty()) return;
    Key run;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &run.handle) == ERROR_SUCCESS)
        RegDeleteValueW(run.handle, name.c_str());
}

// The Param attribute of each configured start-up process is the name of its Run value; entries
// without one are skipped, as an empty name would mean the default value.
void DeleteStartUpRunValues()
{
    std::vector<CfgRecord> list;
    CfgGetList(cfg::kStartUpProcess, u"Param", list);
    Key run;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &run.handle) != ERROR_SUCCESS) return;
    for (const auto& element : list)
        if (element.attribute[0]) RegDeleteValueW(run.handle, element.attribute);
}

// Works on two levels: each target gives a folder below Program Files, and its ID selects the list
// of files to delete there. Folders themselves stay; the uninstall sequence removes the product's
// folder afterwards.
void DeleteProgramFiles()
{
    std::vector<CfgRecord> targets;
    CfgGetList(std::u16string(cfg::kProgramDst) + cfg::kBitnessGroup, u"ID", targets);
    const std::u16string base = programFiles();
    for (const auto& element : targets) {
        std::u16string folder = joinPath(base, ps::wview(element.text));
        std::vector<CfgRecord> files;
        CfgGetRecord(cfg::kProgramSourceFile, ps::wview(element.attribute), files);
        for (const auto& file : files) {
            // Only the last part of the source name counts: "drv\a.dll" is looked for as "a.dll"
            // directly in the target folder.
            std::u16string target = joinPath(folder, fileNamePart(replaceSystembit(ps::wview(file.text))));
            debugLine(u"files to delete is checking...");
            if (!fileExists(target)) continue;
            debugLine(u"files is Deleting...");
            DeleteFileW(target.c_str());
            // A companion file carries the full name plus ".so", such as "a.dll.so". It is tried
            // only when the main file was there.
            DeleteFileW((target + u".so").c_str());
            Sleep(100);
        }
    }
}

// Returns 0 when the key was opened and cleared, and 3 when the text is empty or the key cannot be
// opened. The key itself stays for DeleteModelKey. The last error is set to the open's status or
// to success, because CleanupModels logs it right after the call.
int DeleteProductKeyValues(std::u16string_view modelText)
{
    // An empty text would name the software key itself.
    if (modelText.empty()) return 3;
    const std::u16string text(modelText);
    // Every package writes the 64-bit copy on 64-bit Windows, so every package removes it.
    if (Is64BitWindows()) deleteKeyTree(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Wow6432Node\\" + text);
    // Opened after the 32-bit view's copy was deleted, so that copy goes even when this key does
    // not exist.
    Key product;
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, (u"Software\\" + text).c_str(), 0, KEY_ALL_ACCESS, &product.handle);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return 3;
    }
    for (const auto& name : subkeyNames(product.handle)) deleteKeyTree(product.handle, name);
    for (const char16_t* value : {u"Printer", u"Scanner", u"Scantool"}) RegDeleteValueW(product.handle, value);
    SetLastError(ERROR_SUCCESS);
    return 0;
}

// Deletes the model's start menu folder and returns the common programs folder above it, even if
// nothing was deleted. An empty result means that the registry did not give the folder.
std::u16string DeleteStartMenuFolder(std::u16string_view modelId)
{
    std::u16string programs;
    {
        Key folders;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kShellFolders, 0, KEY_READ, &folders.handle) != ERROR_SUCCESS) return {};
        programs = readText(folders.handle, u"Common Programs", 1024).value_or(u"");
    }
    if (programs.empty()) return {};
    const std::u16string windows = windowsFolder();
    // If Windows is not on drive C, the programs folder is moved to the Windows drive: with
    // "D:\Windows", "C:\ProgramData" becomes "D:\ProgramData". The 0x20 bit turns an upper-case
    // letter into lower case, so "C" and "c" compare alike.
    if (windows.size() > 1 && windows[1] == u':' && (windows[0] | 0x20) != u'c') programs[0] = windows[0];
    std::u16string group = cfgText(cfg::kOemFolder);
    // The configured group name has priority; the top product folder name stands in when there is
    // none.
    if (group.empty()) group = firstDir();
    // Without a folder name and a model ID the path would name the whole programs folder.
    if (!group.empty() && !modelId.empty()) DeleteFolderTree(joinPath(joinPath(programs, group), modelId));
    return programs;
}

// Removes the model's key once it is empty. A Printer subkey that is still present keeps it, and
// so does any other subkey, because RegDeleteKeyW refuses such a key.
void DeleteModelKey(std::u16string_view modelText)
{
    if (modelText.empty()) return;
    const std::u16string key = u"Software\\" + std::u16string(modelText);
    Key printer;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (key + u"\\Printer").c_str(), 0, KEY_READ, &printer.handle) == ERROR_SUCCESS) return;
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
}

void RemoveEmptyProductFolders(std::u16string_view commonPrograms)
{
    const std::u16string dir = firstDir();
    if (dir.empty()) return;
    std::vector<std::u16string> bases;
    // Empty when no model led to a start menu folder; joining it would give a path without a base.
    if (!commonPrograms.empty()) bases.emplace_back(commonPrograms);
    bases.push_back(windowsFolder());
    bases.push_back(systemFolder());
    for (const auto& base : bases) RemoveDirectoryW(joinPath(base, dir).c_str());  // refused while not empty
}

void DeleteUserDataFile(std::u16string_view fileName)
{
    if (fileName.empty()) return;
    std::u16string appData = specialFolder(CSIDL_APPDATA);
    if (appData.empty()) return;
    std::u16string file = appData + u"\\" + std::u16string(fileName);
    if (!PathFileExistsW(file.c_str())) return;
    // DeleteFileW refuses a read-only file, so the attributes are reset first.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(file.c_str());
}

// Sets two marks per model, one for the printer and one for its fax: a flag text "M100" is also
// marked as "M100_Fax". The text is looked up in the configuration by the model's ID.
void MarkModelDevicesForReinstall(const std::vector<UninstallModel>& models)
{
    for (const auto& model : models) {
        std::u16string flag = cfgTextByKey(cfg::kDeviceFlag, model.id);
        debugLine(u"--- my Uninstall model :" + flag);
        SetDeviceReinstallFlag(flag, true);
        SetDeviceReinstallFlag(flag + u"_Fax", true);
    }
}

// Builds a batch text that deletes the program in a loop until the file is gone, then deletes the
// script itself. The loop is needed because Windows does not delete a running executable; the
// attempts fail until the program has ended. The label is spelled the same way in both places,
// which is all that the jump needs.
std::string selfDeleteScriptText(std::u16string_view programPath, std::u16string_view scriptPath)
{
    const std::u16string program(programPath), script(scriptPath);
    std::u16string text = u":pepeat \n del \"" + program + u"\" \n if exist \"" + program + u"\" goto pepeat \n del \"" + script + u"\"";
    // The length is passed explicitly, so the size counts no terminator and the string holds
    // exactly the bytes to write.
    int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string ansi(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), ansi.data(), size, nullptr, nullptr);
    return ansi;
}

// Returns true once the script is written whole and its start has been requested. The caller
// should then exit soon, because the script keeps looping while the program file exists.
bool WriteSelfDeleteScript(std::u16string_view programPath)
{
    WCHAR temp[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, temp)) return false;
    std::u16string script = std::u16string(ps::wview(temp));
    if (!script.empty() && script.back() != u'\\') script.push_back(u'\\');
    script += u"DelSelf.bat";
    std::string text = selfDeleteScriptText(programPath, script);
    if (text.empty()) return false;
    // CREATE_ALWAYS replaces a script left by an earlier run.
    HANDLE file = CreateFileW(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure, so a script cut off in the middle is never started.
    bool whole = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    // The file was opened without sharing, so the command processor could not read it before this
    // handle is closed.
    CloseHandle(file);
    if (!whole || !PathFileExistsW(script.c_str())) return false;
    ShellExecuteW(nullptr, u"open", script.c_str(), nullptr, nullptr, SW_HIDE);
    return true;
}

}  // namespace ps::setup
