// Processes: starting programs inside the root, their exit codes, termination and start-up information.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/records.h"
#include "base/types.h"

inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
inline constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;
inline constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;

extern "C" {
// The program is the application name, else the command line's first token (a quoted name, or the
// shortest blank-separated prefix naming a file; ".exe" is added when the name has no extension; a
// bare name is looked for in the program's folder, the current folder, System32 and the Windows folder).
// It runs from the root with an argument vector, never through a shell: argv[0] is its host path and
// the rest is CommandLineToArgvW's split. The child gets the command line byte for byte, the root,
// the clock setting (a virtual clock continues from now) and the debug-sink setting.
// A custom environment block is not supported (ERROR_NOT_SUPPORTED). With `inheritHandles` and
// STARTF_USESTDHANDLES, hStdInput, hStdOutput and hStdError become the program's descriptors 0, 1 and 2
// (a null one leaves the starter's); each must be an inheritable pipe end or standard handle, else
// ERROR_INVALID_HANDLE. No other handle is passed on.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags, LPVOID environment,
                    LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);  // STILL_ACTIVE while it runs
// The exit code is kept for GetExitCodeProcess; the program ends at once (SIGKILL).
BOOL TerminateProcess(HANDLE process, UINT exitCode);
[[noreturn]] void ExitProcess(UINT exitCode);
// The STARTUPINFOW the starter passed: wShowWindow (with STARTF_USESHOWWINDOW) survives the start.
void GetStartupInfoW(LPSTARTUPINFOW startupInfo);
}

namespace ps::process {

// The host path of the program a Windows name starts, by CreateProcessW's rules (without the command
// line prefix search), or empty with the last error set.
std::string findProgram(std::u16string_view windowsName);

// The Windows path of this process's program (a stand-in form when it lies outside the root), or the
// one setOwnProgramPath chose. GetModuleFileNameW(NULL) and the loader's program folder follow it.
std::u16string ownProgramPath();
// Process hook: a tool that runs from the build tree acts as the program installed at `windowsPath`
// (nullopt: the real path again).
void setOwnProgramPath(std::optional<std::u16string> windowsPath);

}  // namespace ps::process
