// Service control, the spooler's driver files and the restart.
#include "setup/services.h"

#include <vector>

#include "base/debug.h"
#include "base/handle.h"
#include "clock/time.h"
#include "fs/folders.h"
#include "machine/services.h"
#include "machine/tokens.h"
#include "setup/cfg_paths.h"
#include "setup/file_copy.h"
#include "setup/paths.h"
#include "setup/setup_cfg.h"
#include "setup/system_checks.h"
#include "spool/winspool.h"
#include "sysinfo/sysinfo.h"

namespace ps::setup {

namespace {

// A service handle that closes itself.
struct Service {
    SC_HANDLE handle = nullptr;
    Service() = default;
    explicit Service(SC_HANDLE h) : handle(h) {}
    // The source gives up its handle, so it is closed exactly once.
    Service(Service&& other) noexcept : handle(other.handle) { other.handle = nullptr; }
    Service& operator=(Service&&) = delete;
    ~Service()
    {
        if (handle) CloseServiceHandle(handle);
    }
    explicit operator bool() const { return handle != nullptr; }

    // Returns 0 when the query fails. The service states start at 1, so 0 matches none of them and
    // also ends waitWhile.
    DWORD state(DWORD* waitHint = nullptr) const
    {
        SERVICE_STATUS status{};
        if (!QueryServiceStatus(handle, &status)) return 0;
        if (waitHint) *waitHint = status.dwWaitHint;
        return status.dwCurrentState;
    }
    // Polls while the state is `pending`, sleeping the wait hint (or a fixed period) between.
    DWORD waitWhile(DWORD pending, DWORD fixedPeriod = 0) const
    {
        // A fixed period wins over the service's hint, and a hint of 0 becomes 100 ms so that the
        // loop does not spin. The state that ended the wait is returned, so a caller can tell
        // whether the service got where it was sent.
        DWORD hint = 0, now;
        while ((now = state(&hint)) == pending) Sleep(fixedPeriod ? fixedPeriod : (hint ? hint : 100));
        return now;
    }
};

// SERVICE_QUERY_STATUS is needed besides stop and start because state() and waitWhile() query
// through the same handle.
constexpr DWORD kControlAccess = SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS;

void deleteInstalled(const std::u16string& path)
{
    // The results are ignored: usually just one of the two names exists, and a missing file is no
    // error here.
    DeleteFileW(path.c_str());
    DeleteFileW((path + u".so").c_str());  // a module kept under its loader name
}

}  // namespace

// False means the still-image service is not installed or is disabled. Any other failure, such as
// no access to the service manager, counts as true.
bool StartStiService()
{
    Service manager(OpenSCManagerW(nullptr, nullptr, GENERIC_EXECUTE_ACCESS));
    if (!manager) return true;
    Service sti(OpenServiceW(manager.handle, u"stisvc", kControlAccess));
    if (!sti) return GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST;
    if (sti.state() == SERVICE_STOPPED) {
        if (!StartServiceW(sti.handle, 0, nullptr)) {
            if (GetLastError() == ERROR_SERVICE_DISABLED) return false;
        } else {
            sti.waitWhile(SERVICE_START_PENDING);
        }
    }
    return true;
}

// Restarts the spooler only if it was running; one that is stopped or changing state is left
// alone.
void RestartSpooler()
{
    Service manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) return;
    Service spooler(OpenServiceW(manager.handle, u"spooler", kControlAccess));
    if (!spooler || spooler.state() != SERVICE_RUNNING) return;
    SERVICE_STATUS status{};
    if (!ControlService(spooler.handle, SERVICE_CONTROL_STOP, &status)) return;
    // A start request is refused until the service has fully stopped, so any other end state gives
    // up here.
    if (spooler.waitWhile(SERVICE_STOP_PENDING, 500) != SERVICE_STOPPED) return;
    if (StartServiceW(spooler.handle, 0, nullptr)) spooler.waitWhile(SERVICE_START_PENDING);
}

// Returns 0 only when a running spooler refuses to stop, and then no listed file has been deleted.
// Drivers and monitors are already gone by that point. Files that cannot be deleted or a failed
// restart still give 1.
int RemoveDriverFiles()
{
    auto common = copyListEntries(GetStyleSwitch(), cfg::kCommonGroup);
    auto bitness = copyListEntries(GetStyleSwitch(), cfg::kBitnessGroup);
    std::vector<CfgRecord> models;
    CfgGetList(cfg::kModelInfo, u"type", models);
    std::u16string lm = cfgText(cfg::kLmMonitor), tcp = cfgText(cfg::kTcpMonitor);

    // The drivers and monitors go through the spooler, which answers only while it runs: they are
    // removed before it is stopped for the files.
    for (const auto& model : models) {
        OutputDebugStringW(u"delete 3");
        // Empty when the package names no fax queue for the model; then only the printer driver is
        // removed.
        std::u16string fax = cfgTextByKey(cfg::kFaxQueue, model.text);
        if (!fax.empty()) DeletePrinterDriverExW(nullptr, nullptr, fax.data(), DPD_DELETE_UNUSED_FILES, 0);
        // The spooler API takes a non-const name, hence a copy of its own.
        std::u16string name = model.text;
        DeletePrinterDriverExW(nullptr, nullptr, name.data(), DPD_DELETE_UNUSED_FILES, 0);
    }
    for (std::u16string* monitor : {&tcp, &lm})
        if (!monitor->empty()) DeleteMonitorW(nullptr, nullptr, monitor->data());

    Service manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    // Without a manager or spooler handle the stop and the restart are skipped, but the files are
    // still deleted.
    Service spooler(manager ? OpenServiceW(manager.handle, u"spooler", kControlAccess) : nullptr);
    if (spooler && spooler.state() == SERVICE_RUNNING) {
        SERVICE_STATUS status{};
        if (!ControlService(spooler.handle, SERVICE_CONTROL_STOP, &status)) {
            OutputDebugStringW(u"stop spooler");
            return 0;
        }
        // The running spooler keeps driver files loaded, and loaded modules cannot be deleted, so
        // the deletion waits for the stop.
        spooler.waitWhile(SERVICE_STOP_PENDING);
    }
    for (const auto& entry : common) {
        for (const auto& file : entry.files) {
            // The list names files by their path in the package; only the last part counts in the
            // target folder, so "x64\a.dll" is deleted as "a.dll" there.
            deleteInstalled(joinPath(entry.folder, fileNamePart(file)));
            Sleep(100);
        }
        Sleep(70);
    }
    for (const auto& entry : bitness) {
        // An entry with "libeay32" anywhere in its path stays installed. The match is
        // case-sensitive and applies to this group only.
        for (const auto& file : entry.files)
            if (file.find(u"libeay32") == std::u16string::npos) deleteInstalled(joinPath(entry.folder, fileNamePart(file)));
        Sleep(50);
    }
    // Runs whenever the service could be opened, so a spooler that was already stopped at the
    // start is started too.
    if (spooler) {
        if (!StartServiceW(spooler.handle, 0, nullptr)) OutputDebugStringW(u"start spooler");
        else spooler.waitWhile(SERVICE_START_PENDING);
    }
    return 1;
}

void CopyPrintProcessorFile()
{
    WCHAR processors[MAX_PATH] = {};
    DWORD needed = 0;
    // The size is in bytes, not characters: 260 WCHARs are 520 bytes.
    if (!GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(processors), sizeof processors, &needed))
        return;
    std::u16string name(fileNamePart(replaceSystembit(cfgTextByKey(cfg::kNormalDll, u"Pro"))));
    if (name.empty()) return;
    // Driver files lie in the driver folder's "3" once the driver is added; the folder itself is the
    // other place a package puts them.
    std::u16string drivers = printerDriverFolder();
    // The order matters: the first place that has the file supplies it and the second is then not
    // tried. If neither has it, nothing is copied.
    for (const std::u16string& source : {drivers + u"\\3\\" + name, drivers + u"\\" + name})
        if (fileExists(source)) {
            copyToName(source, joinPath(processors, name));
            return;
        }
}

// Returns 0 when the Windows version or the process token cannot be had; 1 says that the restart
// was requested, not that Windows accepted it.
int RebootSystem()
{
    OSVERSIONINFOW version{};
    // GetVersionExW reads this size to know the structure's layout and fails if it is not set
    // beforehand.
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version)) return 0;
    // On NT systems a process may restart the machine only with the shutdown privilege enabled in
    // its token; holding it is not enough, as it is normally disabled.
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return 0;
        TOKEN_PRIVILEGES privileges{};
        LookupPrivilegeValueW(nullptr, u"SeShutdownPrivilege", &privileges.Privileges[0].Luid);
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        CloseHandle(token);
    }
    // EWX_FORCE closes programs without asking them, so unsaved work in them is lost.
    ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0);
    return 1;
}

}  // namespace ps::setup
