// ShellExecute: starting program files by name; other targets are recorded in the debug sink.
#pragma once

#include <cstddef>

#include "base/types.h"

inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
inline constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

// Results at or below 32 are errors.
inline constexpr INT_PTR SE_ERR_FNF = 2;
inline constexpr INT_PTR SE_ERR_PNF = 3;
inline constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;
inline constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

struct SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;       // also hMonitor
    HANDLE hProcess;
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;
static_assert(sizeof(SHELLEXECUTEINFOW) == 112);
static_assert(offsetof(SHELLEXECUTEINFOW, nShow) == 48);
static_assert(offsetof(SHELLEXECUTEINFOW, hProcess) == 104);

extern "C" {
// A program file (".exe"), or a bare name without folder or extension that CreateProcessW finds
// ("rundll32": the program's folder, the current folder, System32, the Windows folder), starts with
// `"file" parameters` as its command line; verb null or "open"; a bare name not found gives SE_ERR_FNF.
// A batch script (".bat") opened runs as "cmd.exe /c SCRIPT" from the system folder.
// Documents, folders and URLs opened (verb null, "open" or "explore") are written to the debug sink
// as `ShellExecute: open "<target>": recorded, nothing started (show <nShow>)` and answered as a
// success (42, hInstApp likewise) without starting anything; other verbs fail with SE_ERR_NOASSOC.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);
// SEE_MASK_NOCLOSEPROCESS hands back the process handle in hProcess.
BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info);
}
