// The registration tool.
#include "relay_register.h"

#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/handle.h"
#include "common/service_restart.h"
#include "device/usbscan.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/special_folders.h"
#include "module/library.h"
#include "module/resources.h"
#include "process/shell.h"
#include "profile/profile.h"
#include "registry/registry.h"
#include "shell/shell_link.h"
#include "sysinfo/sysinfo.h"
#include "ui/common_dialogs.h"
#include "ui/window.h"

namespace relayregister {
namespace {

// Finds the attached scanner's name and acts on it by the number of arguments. Run starts another
// program with the name when there are four or more, makes the desktop and start menu links when
// there are three, and otherwise logs the current user. GetScannerName matches the USB scanner
// ports it can open against an INI file in the Windows folder, with the still image service
// stopped meanwhile. The path helpers feed CreateShortCut, which saves its links through the
// shell's COM objects. Run returns 0 in every case.
constexpr const WCHAR* kStillImageService = u"stisvc";
constexpr int kMaxFolders = 128;
constexpr int kShowNormal = 5;  // the links' show command

void log(const std::u16string& text) { OutputDebugStringW(text.c_str()); }
bool failed(HRESULT result) { return result < 0; }

std::u16string windowsFolder()
{
    WCHAR folder[MAX_PATH] = {};
    GetWindowsDirectoryW(folder, MAX_PATH);
    return folder;
}

std::u16string filePrefix(LPCWSTR iniPath)
{
    WCHAR prefix[MAX_PATH] = {};
    GetPrivateProfileStringW(u"TWAIN", u"File Prefix", u"", prefix, MAX_PATH, iniPath);
    return prefix;
}

std::u16string loadString(UINT id)
{
    WCHAR text[MAX_PATH] = {};
    LoadStringW(GetModuleHandleW(nullptr), id, text, MAX_PATH);
    return text;
}

// The buffer must hold MAX_PATH units: 259 characters and the terminator fit, while 260 are
// refused and leave the buffer as it was.
bool copyOut(WCHAR* buffer, const std::u16string& text)
{
    if (text.size() >= MAX_PATH) return false;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return true;
}

// One shell link saved through its file interface; false after "save start menu fail\n".
bool saveLink(const std::u16string& file, const std::u16string& target, const std::u16string* arguments,
              const std::u16string* folder, int show)
{
    // COM has to be initialised on this thread first, which CreateShortCut does. A null arguments
    // or folder, or a show of 0, leaves that property at the new link's default.
    IShellLinkW* link = nullptr;
    if (failed(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link)))) {
        log(u"save start menu fail\n");
        return false;
    }
    link->SetPath(target.c_str());
    if (arguments) link->SetArguments(arguments->c_str());
    if (folder) link->SetWorkingDirectory(folder->c_str());
    if (show) link->SetShowCmd(show);
    IPersistFile* persist = nullptr;
    bool saved = !failed(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
                 !failed(persist->Save(file.c_str(), TRUE));
    if (persist) persist->Release();
    link->Release();
    if (!saved) log(u"save start menu fail\n");
    return saved;
}

// The all-users programs folder from the shell's folder list; empty after the registry's failure log.
std::u16string commonPrograms()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0, KEY_READ,
                      &key) != ERROR_SUCCESS) {
        log(u"Open registry fail!");
        return {};
    }
    WCHAR value[MAX_PATH] = {};
    // Holding the size back by one unit keeps the last WCHAR zero, since a registry string may be
    // stored without its terminator.
    DWORD size = sizeof value - sizeof(WCHAR), type = 0;
    LSTATUS status = RegQueryValueExW(key, u"Common Programs", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || !value[0]) {
        log(u"Query key value fail!\n");
        return {};
    }
    return value;
}

// "<Common Programs>\VEXO\<scanner>\", both levels made when missing; empty when it cannot be had.
std::u16string startMenuFolder(LPCWSTR scanner)
{
    std::u16string programs = commonPrograms();
    if (programs.empty()) return {};
    std::u16string vexo = programs + u"\\VEXO";
    std::u16string folder = vexo + u"\\" + scanner;
    // CreateDirectoryW makes one level at a time, so the parent comes first. It also fails for a
    // folder that already exists, so a failure here doesn't mean the folder is missing.
    CreateDirectoryW(vexo.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + u"\\";
}

void AddStartMenu(LPCWSTR scanner, const std::u16string& target, const std::u16string& arguments)
{
    std::u16string folder = startMenuFolder(scanner);
    if (folder.empty()) return;
    saveLink(folder + loadString(IDS_SCAN_APPLICATION) + u".lnk", target, &arguments, nullptr, kShowNormal);
}

void AddScanRelayStartMenu(LPCWSTR scanner, LPCWSTR managerPath)
{
    std::u16string folder = startMenuFolder(scanner);
    if (folder.empty()) return;
    saveLink(folder + loadString(IDS_PUSH_SCAN_MANAGER) + u".lnk", managerPath, nullptr, nullptr, kShowNormal);
}

void AddUninstallStartMenu(LPCWSTR scanner, const std::u16string& uninstaller)
{
    std::u16string folder = startMenuFolder(scanner);
    if (folder.empty()) return;
    std::u16string link = folder + loadString(IDS_UNINSTALL) + u".lnk";
    // An uninstall link already there is kept, unlike the other links, which are saved anew on
    // each run.
    if (PathFileExistsW(link.c_str())) {
        log(u"start menu is exist!");
        return;
    }
    saveLink(link, uninstaller, nullptr, nullptr, kShowNormal);
}

}  // namespace

std::u16string IniPathOf(LPCWSTR iniBase) { return ps::format(u"%s\\%s.ini", windowsFolder().c_str(), iniBase); }

// Writes the display name of the first port that matches and returns 1; otherwise name is left
// empty and the result is 0. name needs room for MAX_PATH units. There is no return between
// stopping and starting the service, so the start is reached whatever the search finds.
int GetScannerName(LPCWSTR iniBase, WCHAR* name)
{
    log(u"GetScannerName===>Enter");
    name[0] = 0;
    common::StopAService(kStillImageService);
    std::u16string ini = IniPathOf(iniBase);
    int folders = 0;
    // Counting ends at the first missing number: push1, push2 and push4 give 2. Below, the count
    // matters only as zero or not.
    for (int n = 1; n <= kMaxFolders; ++n) {
        WCHAR folder[50] = {};
        GetPrivateProfileStringW(u"ScanRelay", ps::format(u"push%d", n).c_str(), u"", folder, 50, ini.c_str());
        if (!folder[0]) break;
        ++folders;
    }
    const UINT vid = GetPrivateProfileIntW(u"LLD", u"vid", 0, ini.c_str());
    log(ps::format(u"Got VID=%x", vid));
    bool found = false, opened = false;
    for (int pass = 1; pass <= kSearchPasses && !found; ++pass) {
        for (int port = 0; port <= 126 && !found; ++port) {
            std::u16string path = ps::format(u"\\\\.\\Usbscan%d", port);
            HANDLE device = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
            if (device == INVALID_HANDLE_VALUE) {
                log(ps::format(u"port(%d) - OpenScanDev() failed, the times =%d\r\n", port, pass));
                continue;
            }
            // Set for a device of any vendor: one that opens but doesn't match still ends the
            // search after this pass.
            opened = true;
            DEVICE_DESCRIPTOR descriptor{};
            DWORD returned = 0;
            DeviceIoControl(device, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &descriptor, sizeof descriptor, &returned, nullptr);
            log(u"Open the device OK!");
            CloseHandle(device);
            if (descriptor.usVendorId != vid) {
                log(ps::format(u"current device vid(%x, %x) not support\r\n", vid, descriptor.usVendorId));
                continue;
            }
            // Without a push entry in the INI file no device can match, though the ports are still
            // opened and logged.
            if (folders == 0) continue;
            WCHAR display[100] = {};
            // The key is the product id padded to four lower-case hex digits, so 0x2B is looked up
            // as 0x002b; an id with no entry, or an empty one, is passed over.
            GetPrivateProfileStringW(u"Supported Devices", ps::format(u"0x%04x", descriptor.usProductId).c_str(), u"", display, 100,
                                     ini.c_str());
            if (!display[0]) continue;
            copyOut(name, display);
            log(ps::format(u"found the device name, the name=%s, devName=%s", display, path.c_str()));
            log(u"found the device!");
            found = true;
        }
        // Another pass only while no device has ever opened.
        if (opened) break;
    }
    common::StartAService(kStillImageService);
    return found ? 1 : 0;
}

// Returns the folder with its closing backslash, so a caller can append a file name directly, and
// only when the application is in it. On FALSE the buffer is unchanged.
BOOL GetScanAPPath(LPCWSTR iniPath, WCHAR* folder)
{
    std::u16string prefix = filePrefix(iniPath);
    std::u16string path = ps::format(u"%s\\Program files\\VEXO\\%s\\ScanRelay\\", windowsFolder().c_str(), prefix.c_str());
    std::u16string app = ps::format(u"%s%sApp.exe", path.c_str(), prefix.c_str());
    if (!PathFileExistsW(app.c_str())) return FALSE;
    return copyOut(folder, path) ? TRUE : FALSE;
}

BOOL GetUnsetupPath(LPCWSTR iniPath, WCHAR* path)
{
    std::u16string file = ps::format(u"%s\\system32\\VEXO\\%s\\UnSetupData\\Uninstall.exe", windowsFolder().c_str(),
                                     filePrefix(iniPath).c_str());
    if (!PathFileExistsW(file.c_str())) return FALSE;
    return copyOut(path, file) ? TRUE : FALSE;
}

BOOL GetDesktopFolder(WCHAR* folder)
{
    folder[0] = 0;
    IMalloc* malloc = nullptr;
    if (failed(SHGetMalloc(&malloc))) {
        log(u"SHGetMalloc fail!\n");
        return FALSE;
    }
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (failed(SHGetSpecialFolderLocation(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, &pidl))) {
        log(u"SHGetSpecialFolderLocation fail!\n");
        malloc->Release();
        return FALSE;
    }
    WCHAR path[MAX_PATH] = {};
    BOOL ok = SHGetPathFromIDListW(pidl, path);
    // The shell allocated the item list and the caller owns it, so it goes back through the
    // shell's allocator, which has to be released after that.
    malloc->Free(pidl);
    malloc->Release();
    // The conditional applies to the whole && expression: a path too long once the backslash is
    // added gives FALSE and leaves folder empty.
    return ok && copyOut(folder, std::u16string(path) + u"\\") ? TRUE : FALSE;
}

void CreateShortCut(LPCWSTR scanner, LPCWSTR iniBase, LPCWSTR desktop, LPCWSTR managerPath)
{
    log(u"CreateShortCut===>Enter\n");
    std::u16string ini = IniPathOf(iniBase);
    WCHAR appFolder[MAX_PATH] = {}, uninstaller[MAX_PATH] = {};
    // Both lookups come before any link is made, so a missing application or uninstaller means no
    // shortcut at all.
    if (!GetScanAPPath(ini.c_str(), appFolder) || !GetUnsetupPath(ini.c_str(), uninstaller)) {
        log(u"Get App Path Fail!");
        log(u"CreateShortCut===>Leave\n");
        return;
    }
    HRESULT com = CoInitialize(nullptr);
    std::u16string folder = appFolder;
    std::u16string target = ps::format(u"%s%sApp.exe", appFolder, iniBase);
    // Quoted so that a scanner name with spaces reaches the application as one argument.
    std::u16string arguments = ps::format(u"\"%s\"", scanner);
    saveLink(std::u16string(desktop) + loadString(IDS_SCAN_APPLICATION) + u" " + scanner + u".lnk", target, &arguments, &folder, 0);
    AddStartMenu(scanner, target, arguments);
    AddScanRelayStartMenu(scanner, managerPath);
    AddUninstallStartMenu(scanner, uninstaller);
    // CoInitialize also succeeds, with S_FALSE, when COM is already up on the thread, and that
    // call needs its own CoUninitialize; a failed one must not be paired.
    if (!failed(com)) CoUninitialize();
    log(u"CreateShortCut===>Leave\n");
}

int Run(const std::vector<std::u16string>& arguments)
{
    log(u"register exe enter\n");
    // The count takes in the program itself at index 0: three means an INI base name and the
    // manager's path.
    const int count = static_cast<int>(arguments.size());
    log(ps::format(u"the args is %d", count));
    WCHAR name[MAX_PATH] = {};
    if (count >= 4) {
        if (GetScannerName(arguments[1].c_str(), name)) {
            std::u16string parameters = ps::format(u"-uninstall  -CreateShortcut  -Scanner  \"%s\"", name);
            ShellExecuteW(nullptr, nullptr, arguments[2].c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
        }
        log(u"to register wia event3!");
    } else if (count == 3) {
        WCHAR desktop[MAX_PATH] = {};
        GetDesktopFolder(desktop);
        if (GetScannerName(arguments[1].c_str(), name)) CreateShortCut(name, arguments[1].c_str(), desktop, arguments[2].c_str());
        log(u"to register wia event2!");
    } else {
        WCHAR user[256] = {};
        DWORD size = 256;
        GetUserNameW(user, &size);
        log(ps::format(u"user name dwSize=%d", static_cast<int>(size)));
        log(std::u16string(u"current user name::") + user);
        // Compares the first six characters, so a longer name that begins with SYSTEM takes the
        // same branch.
        log(std::u16string_view(user).substr(0, 6) == u"SYSTEM" ? u"the user is system!" : u"other user!");
    }
    return 0;
}

}  // namespace relayregister
