// System and package questions, the runtime, the update-tool record, folder paths, printer fix-ups.
#include "setup/system_checks.h"

#include <cstdio>
#include <vector>

#include "base/debug.h"
#include "base/message_box.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "process/process.h"
#include "registry/registry.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/file_copy.h"
#include "setup/paths.h"
#include "setup/registry_text.h"
#include "setup/setup_cfg.h"
#include "spool/winspool.h"
#include "sysinfo/sysinfo.h"
#include "ui/geometry.h"

namespace ps::setup {

namespace {

// Answers setup's questions about the Windows version, the package's INF files, installed printers
// and the Visual C++ runtime, and makes small changes to the registry, folders and printer
// records. The version questions start from GetVersionExW, and GetOSVersion turns the result into
// a code that GetStyleSwitch reads. Printer changes open the queue, fetch its level-2 record,
// alter one field and write the whole record back. The functions share no mutable state in memory;
// what they keep lives in the registry, the file system and the spooler.
constexpr char16_t kRevTrack[] = u"Software\\RevTrack";
constexpr char16_t kUninstallKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Formats into a fixed buffer; snprintf cuts a longer line at 255 bytes plus the terminator.
void debugLine(const char* format, auto... values)
{
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    OutputDebugStringA(line);
}

// The code of one version; workstation: nullopt when the extended record could not be read.
int osCode(DWORD major, DWORD minor, std::optional<bool> workstation, bool r2)
{
    auto pick = [&](int ws, int other) { return workstation.value_or(false) ? ws : other; };
    if (major == 5 && minor == 1) return 7;
    if (major == 5 && minor == 2) return workstation.value_or(false) ? 14 : (workstation && r2 ? 12 : 8);
    if (major == 6 && minor == 0) return workstation ? pick(9, 10) : 0;
    if (major == 6 && minor == 1) return pick(11, 13);
    if (major == 6 && minor == 2) return pick(15, 16);
    if (major == 6 && minor == 3) return pick(17, 18);
    if (major == 10 && minor == 0) return pick(19, 20);
    return 0;
}

// Owns one spooler handle for the length of a scope. A failed open leaves the handle null, which
// callers must test before using level2. Full access is requested because the same handle is later
// passed to SetPrinterW.
struct PrinterHandle {
    HANDLE handle = nullptr;
    explicit PrinterHandle(std::u16string_view name)
    {
        std::u16string n(name);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(n.data(), &handle, &defaults)) handle = nullptr;
    }
    ~PrinterHandle()
    {
        if (handle) ClosePrinter(handle);
    }
    // A copy would close the same handle twice, so copying is ruled out.
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;

    // The level-2 record in a buffer of its own; empty when it cannot be read.
    std::vector<BYTE> level2() const
    {
        DWORD needed = 0;
        // This call is expected to fail; it is made to learn the size, which covers the record and
        // the strings it points to.
        GetPrinterW(handle, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (needed == 0 || !GetPrinterW(handle, 2, buffer.data(), needed, &needed)) return {};
        // The record's string pointers lead into this same buffer, so the caller must keep the
        // vector alive while it uses the record. Returning it does not move the heap block, and
        // the pointers stay valid.
        return buffer;
    }
};

}  // namespace

// Returns 0 on success, 1 for a null pointer and 2 when no version record can be read, in which
// case the caller's value is left untouched. A successful call can still store 0, which means a
// version osCode does not list.
int GetOSVersion(int* code)
{
    if (!code) return 1;
    OutputDebugStringW(u" ======= 系统ID =======");
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    std::optional<bool> workstation;
    if (GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex))) {
        workstation = ex.wProductType == VER_NT_WORKSTATION;
    } else {
        // The extended structure begins with the fields of the basic one, so the same memory
        // serves a second try with the smaller size. The product type then stays unknown, and
        // osCode receives nullopt.
        ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex))) return 2;
    }
    bool r2 = GetSystemMetrics(SM_SERVERR2) != 0;
    *code = ex.dwPlatformId == VER_PLATFORM_WIN32_NT ? osCode(ex.dwMajorVersion, ex.dwMinorVersion, workstation, r2) : 0;
    debugLine(" ==== 返回：%d ,  OS PlatformID：%d, OS MaxID：%d , OS MinID：%d =====", *code,
              static_cast<int>(ex.dwPlatformId), static_cast<int>(ex.dwMajorVersion), static_cast<int>(ex.dwMinorVersion));
    return 0;
}

// Codes 7, 8, 12 and 14 are the ones osCode gives for versions 5.1 and 5.2. A failed version query
// leaves the code at 0 and so chooses the newer style.
std::u16string GetStyleSwitch()
{
    int code = 0;
    GetOSVersion(&code);
    return code == 7 || code == 8 || code == 12 || code == 14 ? u"/XPSTYLE" : u"/W7STYLE";
}

bool IsWindows8OrLater()
{
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExW(&v)) return false;
    // Windows 8 is version 6.2, so 6.1 gives false while 6.2 and 10.0 give true. A failed query
    // above also counts as false.
    return v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion > 1);
}

int ShowMessageBox(UINT type, std::u16string_view languageName, HWND owner, LPCWSTR text, LPCWSTR caption)
{
    return MessageBoxW(owner, text, caption, rightToLeftType(type, languageName));
}

// True when the configured INF name, after its system-bit placeholder is replaced, exists under
// the package folder. An empty entry answers false before a path is built.
bool IsPrinterInfPresent()
{
    std::u16string inf = cfgTextByKey(cfg::kInfInPackage, u"PRINTER");
    return !inf.empty() && fileExists(joinPath(packageFolder(), replaceSystembit(inf)));
}

bool IsScannerInfPresent(std::u16string_view modelKey)
{
    std::u16string inf = cfgTextByKey(cfg::kScannerInf, modelKey);
    return !inf.empty() && fileExists(joinPath(packageFolder(), replaceSystembit(inf)));
}

// Compares the driver name of each local printer with the package's model texts, exactly and with
// case. It is the driver that counts, so a queue renamed by the user is still found.
bool IsPackageModelInstalled()
{
    std::vector<CfgRecord> models;
    CfgGetList(cfg::kModelInfo, u"type", models);
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    // A needed size of 0 means there is nothing to list, and the answer is false without a second
    // call.
    if (needed == 0 || !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) return false;
    auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        for (const auto& model : models)
            if (printers[i].pDriverName && ps::wview(printers[i].pDriverName) == ps::wview(model.text)) return true;
    return false;
}

void TruncateAtHash(LPWSTR text)
{
    if (!text) return;
    size_t length = ps::wlen(text);
    // The length was taken beforehand, so the loop runs on past the first zero it writes and
    // clears later hashes too. "AB#1#2" reads as "AB" afterwards.
    for (size_t i = 0; i < length; ++i)
        if (text[i] == u'#') text[i] = 0;
}

void WriteUpdateToolVersion(std::u16string_view modelKey)
{
    std::u16string version = cfgText(cfg::kDrvPackageVer);
    // With no package version nothing is written, and a value stored earlier stays in place.
    if (version.empty()) return;
    writeTextAt(HKEY_CURRENT_USER, std::u16string(kRevTrack) + u"\\" + std::u16string(modelKey), u"CurrentVersion", version);
}

// Returns 3 when the parent key cannot be opened for writing and 0 otherwise. The result of the
// deletion itself is not reported, so a model that has no key also gives 0.
int DeleteUpdateToolKey(std::u16string_view modelKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRevTrack, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return 3;
    std::u16string name(modelKey);
    RegDeleteKeyW(key, name.c_str());
    RegCloseKey(key);
    return 0;
}

// CreateDirectoryW makes a single level, so the path is built from the top down. "C:\A\B" is split
// into the root "C:\" and the rest "A\B", then "C:\A" and "C:\A\B" are created in turn. Runs of
// backslashes count as one, and levels that exist are skipped. Failures are not reported to the
// caller.
void CreateFolderPath(std::u16string_view path)
{
    std::u16string whole(path);
    if (whole.empty() || PathFileExistsW(whole.c_str())) return;
    auto create = [](const std::u16string& folder) {
        if (!PathFileExistsW(folder.c_str())) CreateDirectoryW(folder.c_str(), nullptr);
    };
    // The first three characters are taken as the drive root, so the path is expected to be
    // absolute with a drive letter.
    std::u16string_view root = path.substr(0, 3);
    std::u16string_view rest = path.substr(root.size());
    while (!rest.empty() && rest.front() == u'\\') rest.remove_prefix(1);
    std::u16string folder;
    if (size_t slash = rest.find(u'\\'); slash != std::u16string_view::npos) {
        folder = std::u16string(root) + std::u16string(rest.substr(0, slash));
        // The rest keeps its leading backslash, which is the condition that lets the loop below go
        // on to the next level.
        rest.remove_prefix(slash);
    } else {
        folder = whole;
        rest = {};
    }
    create(folder);
    while (!rest.empty() && rest.front() == u'\\') {
        while (!rest.empty() && rest.front() == u'\\') rest.remove_prefix(1);
        size_t slash = rest.find(u'\\');
        std::u16string_view level = slash == std::u16string_view::npos ? rest : rest.substr(0, slash);
        folder += u'\\';
        folder += level;
        rest.remove_prefix(level.size());
        create(folder);
    }
}

// Walks the uninstall entries until a display name contains the sought product text; a substring
// is enough, so a version number after it does no harm. Returns false when the uninstall key
// cannot be opened.
bool CheckVCRuntime()
{
    HKEY uninstall = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &uninstall) != ERROR_SUCCESS) {
        OutputDebugStringW(u"open uninstall key failed");
        return false;
    }
    std::u16string_view sought = Is64BitWindows() ? u"Microsoft Visual C++ 2008 Redistributable - x64"
                                                  : u"Microsoft Visual C++ 2008 Redistributable - x86";
    bool found = false;
    WCHAR name[256];
    for (DWORD i = 0; !found; ++i) {
        // RegEnumKeyExW overwrites the size with the length of the name it returned, so it must be
        // set again for each entry.
        DWORD size = 256;
        if (RegEnumKeyExW(uninstall, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY product = nullptr;
        if (RegOpenKeyExW(uninstall, name, 0, KEY_READ, &product) != ERROR_SUCCESS) continue;
        if (auto display = readText(product, u"DisplayName")) found = display->find(sought) != std::u16string::npos;
        RegCloseKey(product);
    }
    RegCloseKey(uninstall);
    OutputDebugStringW(found ? u"system have install vc2008 run env" : u"system not find vc2008 run env");
    return found;
}

// Starts the bundled redistributable that fits the Windows bitness and returns without waiting for
// it. The runtime may therefore not be installed yet when this returns.
void InstallVCRuntime()
{
    OutputDebugStringW(u"开始调用VCInstall");
    std::u16string program = joinPath(packageFolder(), Is64BitWindows() ? u"SETUP\\VC_redist\\vcredist_x64.exe"
                                                                          : u"SETUP\\VC_redist\\vcredist_x86.exe");
    // Quoted, so that a package folder with blanks cannot start another program.
    std::u16string commandLine = u"\"" + program + u"\" /q";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // literal. Closing the two handles afterwards does not stop the installer.
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
}

void SetPrinterOfflineReset(std::u16string_view printerName)
{
    OutputDebugStringW(u"SetPrinterOfflineReset in-->");
    PrinterHandle printer(printerName);
    if (!printer.handle) return OutputDebugStringW(u"OpenPrinter Fail");
    std::vector<BYTE> record = printer.level2();
    if (record.empty()) return OutputDebugStringW(u"GetPrinter Fail");
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(record.data());
    // A queue that is not marked offline is left alone, so no needless write reaches the spooler.
    if (!(info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE)) return OutputDebugStringW(u"SetPrinterOfflineReset No offline");
    info->Attributes &= ~PRINTER_ATTRIBUTE_WORK_OFFLINE;
    // Level 2 replaces the whole set of printer settings, which is why the record just read is
    // sent back with one bit changed.
    SetPrinterW(printer.handle, 2, record.data(), 0);
    OutputDebugStringW(u"SetPrinterOfflineReset reset offline");
}

void ModifyPrinterName(std::u16string_view printerName, std::u16string_view newName)
{
    OutputDebugStringW(u"ModifyPrinterName in-->");
    PrinterHandle printer(printerName);
    if (!printer.handle) return OutputDebugStringW(u"OpenPrinter Fail");
    std::vector<BYTE> record = printer.level2();
    std::u16string name(newName);
    bool done = false;
    if (!record.empty()) {
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(record.data());
        // The record now points to the local string, which must stay alive until SetPrinterW has
        // returned. The other pointers still lead into the record's buffer.
        info->pPrinterName = name.data();
        done = SetPrinterW(printer.handle, 2, record.data(), 0);
    }
    OutputDebugStringW(done ? u"ModifyPrinterName Success" : u"ModifyPrinterName Fail");
}

}  // namespace ps::setup
