// Loading modules by their Windows file names and binding their exports by name or ordinal.
#pragma once

#include "base/types.h"

using FARPROC = INT_PTR (*)();

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
inline constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x00000040;

// The entry point a module may export as "DllMain": called with DLL_PROCESS_ATTACH after it is loaded
// (FALSE refuses the load) and DLL_PROCESS_DETACH before it is unloaded.
using DllMainFunction = BOOL (*)(HINSTANCE module, DWORD reason, LPVOID reserved);

// An ordinal for GetProcAddress, as the platform passes one: a small number in place of the name.
inline LPCSTR MAKEINTRESOURCEA(WORD ordinal) { return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal)); }

extern "C" {
// The loader rule: the Windows name goes through the path layer with ".so" appended, each component
// looked up case-insensitively ("XYZRDR.DLL" finds "XYZrdr.dll.so"); ".dll" is added to a name without
// an extension. A bare name is looked for in the program's folder, then in System32. "kernel32.dll",
// "shell32.dll" and "spoolss.dll" are built in and never touch the disk, as are "user32.dll",
// "comctl32.dll", "riched20.dll" and "msftedit.dll" in a process that links the window library of
// that name (platform::ui_core, ui_comctl, ui_richedit).
// Errors: ERROR_MOD_NOT_FOUND (126), ERROR_DLL_INIT_FAILED (1114) when DllMain refuses,
// ERROR_BAD_EXE_FORMAT for a file that is no module.
HMODULE LoadLibraryW(LPCWSTR name);
HMODULE LoadLibraryA(LPCSTR name);
// The data-file flags load without calling DllMain; the other flags are accepted.
HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
// Only the module's own exports: a symbol of a library it depends on is ERROR_PROC_NOT_FOUND (127).
// Test hook: PRINTSUITE_HIDE_EXPORTS="module!name,..." (module by file name, ".dll" added to a bare
// one) makes those exports missing (127).
// An ordinal is looked up in the module's ordinal table (module/ordinals.h).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);  // reference-counted: the last call unloads
HMODULE GetModuleHandleW(LPCWSTR name);  // null: the program; no reference taken
// The module's (or, for null, the program's) Windows path; cut to size - 1 characters with
// ERROR_INSUFFICIENT_BUFFER when it does not fit.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
}
