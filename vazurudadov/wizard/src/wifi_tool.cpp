// CallWifiExe and the progress page's wait for the Wi-Fi tool's result.
#include "wizard/wifi_tool.h"

#include <array>
#include <string>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"
#include "base/text.h"
#include "clock/time.h"
#include "fs/files.h"
#include "fs/pipes.h"
#include "process/command_line.h"
#include "process/process.h"
#include "setup/cfg_paths.h"
#include "setup/common.h"
#include "setup/setup_cfg.h"
#include "wizard/stack_trace.h"
#include "sync/wait.h"

namespace ps::setup {

namespace {

// A value in double quotation marks however it reads: the platform's quoting where it quotes, else
// the plain value between quotes with its trailing backslashes doubled (so they escape nothing).
std::u16string quoted(std::u16string_view value)
{
    std::u16string q = process::quoteArgument(value);
    if (!q.empty() && q.front() == u'"') return q;
    size_t trailing = 0;
    while (trailing < value.size() && value[value.size() - 1 - trailing] == u'\\') ++trailing;
    return u"\"" + std::u16string(value) + std::u16string(trailing, u'\\') + u"\"";
}

void log(std::u16string_view text) { OutputDebugStringW(std::u16string(text).c_str()); }

}  // namespace

void WifiToolProcess::close()
{
    for (HANDLE* h : {&process, &thread, &pipeRead}) {
        if (*h) CloseHandle(*h);
        *h = nullptr;
    }
}

std::u16string wifiToolArguments(const WifiToolCall& call, bool forLog)
{
    std::u16string args;
    auto field = [&](std::u16string_view value) { args += u" " + quoted(value); };
    field(call.model);
    field(call.language);
    field(to_utf16(std::to_string(call.mode)));
    if (call.usbPort.empty()) {
        field(u"EMPTY");
    } else if (!call.ssid.empty() && call.encryption != -1) {
        field(call.usbPort);
        field(call.ssid);
        field(to_utf16(std::to_string(call.encryption)));
        if (!forLog) field(call.password);
    } else {
        field(call.usbPort);
    }
    return args;
}

bool CallWifiExe(const WifiToolCall& call, WifiToolProcess& tool)
{
    log(u"开始调用WIFI CallWifiExe");
    LogStackTrace();
    const std::u16string program = packageFolder() + replaceSystembit(cfgText(cfg::kWifiExe));

    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    HANDLE pipeRead = nullptr, pipeWrite = nullptr;
    if (!CreatePipe(&pipeRead, &pipeWrite, &inherit, 0)) return false;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = pipeRead;
    startup.hStdOutput = pipeWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);

    if (call.toolRunning) *call.toolRunning = 1;
    const std::u16string arguments = wifiToolArguments(call, false);
    log(u"Start WifiConfig Command Line Arguments:" + wifiToolArguments(call, true));
    log(u"调用进程CallWifiExe");
    // The program's own name leads the command line, as a started program expects to find it.
    std::u16string line = quoted(program) + arguments;
    PROCESS_INFORMATION info{};
    const BOOL started =
        CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    const DWORD error = GetLastError();
    CloseHandle(pipeWrite);
    if (!started) {
        CloseHandle(pipeRead);
        SetLastError(error);
        return false;
    }
    tool.close();
    tool.process = info.hProcess;
    tool.thread = info.hThread;
    tool.pipeRead = pipeRead;
    return true;
}

WPARAM RunWifiTool(WifiToolCall call, const std::function<bool()>& searchPassRunning, WifiToolProcess& tool,
                   WifiResult& result)
{
    while (searchPassRunning && searchPassRunning()) Sleep(kSearchPassPollMs);
    call.mode = 1;
    result = WifiResult{};
    if (!CallWifiExe(call, tool)) {
        log(u"CallWifiExe call failed");
        result.status = 7;
        return kWifiToolFailed;
    }
    if (WaitForSingleObject(tool.process, kWifiToolTimeLimitMs) != WAIT_OBJECT_0) {
        log(u"CallWifiExe timeout");
        result.status = 7;
        return kWifiToolFailed;
    }
    log(u"CallWifiExe End Normal");
    std::array<uint8_t, kWifiResultSize> bytes{};
    DWORD got = 0;
    // A short result is as unreadable as none: its addresses would be missing.
    if (!ReadFile(tool.pipeRead, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size()) {
        result.status = 7;
        return kWifiToolFailed;
    }
    result = decodeWifiResult(bytes);
    log(u"***Read File success***");
    return kWifiToolResultRead;
}

UINT WifiStatusMessage(int status)
{
    switch (status) {
    case 0: return 0;
    case 1: return 258;
    case 3: return 250;  // no printer on USB
    case 4: return 251;  // the PC is on no Wi-Fi network
    case 5: return 252;  // the printer is busy
    case 6: return 260;
    case 7: return 354;  // the result could not be read
    default: return IsSupport5G() ? 388 : 249;  // configuration failed
    }
}

}  // namespace ps::setup
