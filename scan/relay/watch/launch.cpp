// The manager's start.
#include "launch.h"

#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/handle.h"
#include "common/relay_config.h"
#include "common/relay_event.h"
#include "process/process.h"

namespace relaywatch {

// Turns one button event into a running manager: it finds the program through the ini, builds the
// command line from the device path and the event's characters, and starts it. A step that fails
// is logged and ends the call with 0, and a caller's process handle is then null because it is
// cleared first.
int LaunchAPP(const BYTE* event, size_t count, LPCWSTR devicePath, LPCWSTR iniPath, HANDLE* process)
{
    if (process) *process = nullptr;
    WCHAR manager[260] = {};
    if (!common::relay::GetScanRelayPath(iniPath, manager)) {
        OutputDebugStringW(u"ScanRelay not found\n");
        return 0;
    }
    std::u16string line = common::relay::PushCommandLine(manager, devicePath ? devicePath : u"",
                                                         common::relay::EventCharacters(event, count));
    if (line.empty()) {
        // Longer than its 500-character buffer: the manager could not be named whole.
        OutputDebugStringW(u"CreateProcess failed \n");
        OutputDebugStringW(ps::format(u"ERROR %d", static_cast<int>(ERROR_INSUFFICIENT_BUFFER)).c_str());
        return 0;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // The program is taken from the start of the line, which must be writable because
    // CreateProcessW may modify it.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        // Saved before logging, which could change the last error.
        DWORD error = GetLastError();
        OutputDebugStringW(u"CreateProcess failed \n");
        OutputDebugStringW(ps::format(u"ERROR %d", static_cast<int>(error)).c_str());
        return 0;
    }
    // Closing a handle does not end the thread or process behind it.
    CloseHandle(info.hThread);
    if (process)
        *process = info.hProcess;
    else
        CloseHandle(info.hProcess);
    return 1;
}

}  // namespace relaywatch
