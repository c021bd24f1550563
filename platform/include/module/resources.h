// Resources of modules and programs: finding, loading and locking them, and the string tables.
#pragma once

#include "base/types.h"

// A resource or class named by a number: the number in place of the pointer.
inline LPCWSTR MAKEINTRESOURCEW(ULONG_PTR id) { return reinterpret_cast<LPCWSTR>(id); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }

inline const LPCWSTR RT_CURSOR = MAKEINTRESOURCEW(1);
inline const LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(2);
inline const LPCWSTR RT_ICON = MAKEINTRESOURCEW(3);
inline const LPCWSTR RT_MENU = MAKEINTRESOURCEW(4);
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);
inline const LPCWSTR RT_GROUP_CURSOR = MAKEINTRESOURCEW(12);
inline const LPCWSTR RT_GROUP_ICON = MAKEINTRESOURCEW(14);
inline const LPCWSTR RT_VERSION = MAKEINTRESOURCEW(16);
inline const LPCWSTR RT_MANIFEST = MAKEINTRESOURCEW(24);

inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_NEUTRAL = 0x00;
constexpr WORD MAKELANGID(WORD primary, WORD sub) { return static_cast<WORD>((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(WORD lang) { return lang & 0x3FF; }

inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
inline constexpr DWORD ERROR_RESOURCE_LANG_NOT_FOUND = 1815;

extern "C" {
// A null module is the program. The thread's UI language first, then LANG_NEUTRAL, then English
// (0x0409), then whichever language the resource has. 1813 when the module has no resource of the
// type, 1814 when none of the name.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// Exactly the language asked for (1815 when the resource exists only in others).
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);  // read-only, valid while the module is loaded
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
// A missing id gives 0 and an empty buffer; a size of 0 stores a read-only pointer to the counted
// (unterminated) string in *buffer and returns its length; copies are cut to size - 1 and terminated.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);
}
