// The process list walks of the two process routines, and the re-install flag walk over device nodes.
#include "setup/processes.h"

#include <string>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/handle.h"
#include "device/setupapi.h"
#include "process/process.h"
#include "process/psapi.h"
#include "sync/wait.h"

namespace ps::setup {

namespace {

// Size of the identifier array, and therefore the upper limit for maxIds.
constexpr DWORD kMaxIds = 1024;

// The identifier of the first process in the system's order whose program is `fileName`, or 0.
// `maxIds` is how many identifiers the caller's list holds.
DWORD firstProcessNamed(std::u16string_view fileName, DWORD maxIds)
{
    DWORD ids[kMaxIds] = {};
    DWORD bytes = 0;
    // The call reports bytes written, so 40 bytes mean ten identifiers. Processes beyond maxIds
    // are not looked at.
    if (!EnumProcesses(ids, maxIds * sizeof(DWORD), &bytes)) return 0;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        // Identifier 0 is the idle process, and here it also serves as the "not found" result.
        if (!ids[i]) continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
        // A process that cannot be opened is passed over, so it counts as not found.
        if (!process) continue;
        HMODULE module = nullptr;
        DWORD needed = 0;
        WCHAR name[1024] = {};
        // The first module listed is the program itself, so room for one handle is enough.
        bool same = EnumProcessModules(process, &module, sizeof module, &needed) &&
                    GetModuleBaseNameW(process, module, name, 1024) && equalNoCase(name, fileName);
        CloseHandle(process);
        if (same) return ids[i];
    }
    return 0;
}

}  // namespace

bool IsProcessRunning(std::u16string_view fileName) { return firstProcessNamed(fileName, kMaxIds - 1) != 0; }

// Ends only the first match; further processes of the same name keep running. The process is
// opened again because the search used a handle without the right to terminate.
void KillProcessByName(std::u16string_view fileName)
{
    DWORD id = firstProcessNamed(fileName, kMaxIds);
    if (!id) return;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
    if (!process) return;
    TerminateProcess(process, 0);
    CloseHandle(process);
}

// Sets or clears the re-install flag on each device node listed for the identifier. It stops at
// the first failure, leaving nodes already changed as they are. With no matching nodes the result
// is true.
bool SetDeviceReinstallFlag(std::u16string_view deviceId, bool set)
{
    std::u16string enumerator(deviceId);
    HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, enumerator.c_str(), nullptr, DIGCF_ALLCLASSES);
    if (devices == INVALID_HANDLE_VALUE) return false;
    bool all = true;
    SP_DEVINFO_DATA device{};
    // The enumeration call requires the structure size to be filled in beforehand.
    device.cbSize = sizeof device;
    for (DWORD i = 0; all && SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        DWORD flags = 0, type = 0;
        if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_CONFIGFLAGS, &type, reinterpret_cast<BYTE*>(&flags),
                                               sizeof flags, nullptr)) {
            all = false;
            break;
        }
        // The old flags are read first so that only this bit changes. With the bit at 0x20, 0x41
        // becomes 0x61 when set and returns to 0x41 when cleared.
        flags = set ? (flags | CONFIGFLAG_REINSTALL) : (flags & ~CONFIGFLAG_REINSTALL);
        all = SetupDiSetDeviceRegistryPropertyW(devices, &device, SPDRP_CONFIGFLAGS, reinterpret_cast<BYTE*>(&flags),
                                                sizeof flags);
    }
    SetupDiDestroyDeviceInfoList(devices);
    return all;
}

void RestartDeviceByCommand(std::u16string_view instanceId)
{
    // A quotation mark would end the quoted argument early and let the rest be read as further
    // arguments.
    if (instanceId.empty() || instanceId.find(u'"') != std::u16string_view::npos) {
        OutputDebugStringW((u"RestartDeviceByCommand: refused instance id " + std::u16string(instanceId)).c_str());
        return;
    }
    // CreateProcessW may write into its command line, so this must be a modifiable string.
    std::u16string line = u"\"C:\\Windows\\System32\\pnputil.exe\" /restart-device \"" + std::u16string(instanceId) + u"\"";
    OutputDebugStringW(line.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = 0;  // SW_HIDE
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) return;
    // Waits without a time limit, so the caller is blocked until the command ends. Its exit code
    // is not read.
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

}  // namespace ps::setup
