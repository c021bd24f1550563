// The process-status calls over the root's process table: the programs started in this root (by
// CreateProcessW from any process of the root), in start order, with their Windows file names.
// No host process outside the root is ever listed, opened or ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/types.h"

inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_VM_READ = 0x0010;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;

extern "C" {
// The identifiers of the root's running processes, in start order; *returned is the byte count written.
BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* returned);
// A handle on a running process of the table; ERROR_INVALID_PARAMETER for any other identifier.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
// One module: the program. *needed is the byte count of the whole list.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD needed);
// The base name of the program file ("setup.exe"), cut to size - 1 characters; the count copied, 0 on error.
DWORD GetModuleBaseNameW(HANDLE process, HMODULE module, LPWSTR name, DWORD size);
}

namespace ps::process {

// One row of the table.
struct TableEntry {
    DWORD id = 0;
    std::u16string windowsPath;  // the program's Windows file name
};

// Adds a process that CreateProcessW just started; the row goes when the process ends.
void recordStarted(DWORD id, const std::u16string& windowsPath);
// The running processes of the table in start order (rows of ended processes are dropped).
std::vector<TableEntry> runningProcesses();

}  // namespace ps::process
