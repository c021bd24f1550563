// The package's Wi-Fi configuration tool: its start with the printer's and the network's settings on
// its command line, and the wait for the 88-byte result it writes to the pipe it is given.
#pragma once

#include <functional>
#include <string>

#include "base/types.h"
#include "setup/wifi_result.h"

namespace ps::setup {

// What the tool is started with; the Wi-Fi settings of the main window between the pages.
struct WifiToolCall {
    std::u16string model;     // the model name
    std::u16string language;  // the setup language's name ("English")
    int mode = 0;             // 0 from the question page (the tool's own dialog), 1 from the progress page
    std::u16string usbPort;   // the first USB printer's port name; empty when no USB printer was found
    std::u16string ssid;      // empty until the input page took one
    int encryption = -1;      // 3 WPA/WPA2, 1 WEP, 0 none; -1 no settings entered
    std::u16string password;  // never logged
    int* toolRunning = nullptr;  // the main window's flag that the tool runs, set when it starts
};

// The running tool: owned by the question page and closed by it (or by the progress page through it).
struct WifiToolProcess {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    HANDLE pipeRead = nullptr;  // the tool's standard input and the end its result is read from
    void close();
};

// The argument text, each field a blank and the value in double quotation marks: four fields (model,
// language, mode, then "EMPTY" without a USB printer or its port without settings), or seven with a
// USB printer and settings (model, language, mode, port, SSID, encryption, password). Values are
// quoted so the tool reads each back exactly, '"' and the backslashes before it escaped. With
// `forLog` the password is left out.
std::u16string wifiToolArguments(const WifiToolCall& call, bool forLog);

// Starts the tool (CallWifiExe): the package folder and "/SERTUP_INFO/CreateFolder/wifiexe" with
// "%Systembit%" as "x64", one inheritable anonymous pipe as its standard input and output, setup's own
// standard error. True when the process was created; `tool` then holds it and the pipe's read end
// (setup keeps no write end, so a tool that ends without writing gives a failed read, not a hang).
bool CallWifiExe(const WifiToolCall& call, WifiToolProcess& tool);

// The progress page's notifications that the tool thread posts.
inline constexpr WPARAM kWifiToolResultRead = 1;
inline constexpr WPARAM kWifiToolFailed = 11;
inline constexpr DWORD kWifiToolTimeLimitMs = 240'000;
inline constexpr DWORD kSearchPassPollMs = 300;

// The tool thread's work up to its post: waits, 300 ms at a time, while `searchPassRunning` says the
// one-key page's search pass runs; starts the tool in mode 1; waits at most 240,000 ms for its end and
// reads the 88-byte result. Returns 1 with `result` read, or 11 with its status 7 when the start
// failed, the tool did not end in time, or the result could not be read whole.
WPARAM RunWifiTool(WifiToolCall call, const std::function<bool()>& searchPassRunning, WifiToolProcess& tool,
                   WifiResult& result);

// The string resource the progress page shows for a tool status: 0 for success (nothing shown); 258,
// 249 or 388 (the package supports 5 GHz networks), 250, 251, 252, 260 and 354 for statuses 1-7; any
// other status as 2.
UINT WifiStatusMessage(int status);

}  // namespace ps::setup
