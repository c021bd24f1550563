// The Windows places: temporary folder and names, Windows and system folders, the shell's special folders.
#pragma once

#include <optional>
#include <string>

#include "base/types.h"

inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
inline constexpr int CSIDL_PROGRAM_FILESX86 = 0x002A;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
inline constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

extern "C" {
// "C:\Users\<user>\AppData\Local\Temp\" (always ending in "\"). Length without the terminator, or the
// size needed with it when the buffer is too small.
DWORD GetTempPathW(DWORD size, LPWSTR buffer);
// "<path>\<up to 3 prefix characters><hex unique>.tmp" into a MAX_PATH buffer. With unique 0 a free
// number is chosen and the file is created; otherwise only the name is made. Returns the number used.
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempFileName);
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);

// The folder of a CSIDL into a MAX_PATH buffer; CSIDL_FLAG_CREATE creates it when missing.
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
}

namespace ps::fs {

// Test hook: the folder GetWindowsDirectoryW reports ("D:\\Windows" for a machine whose Windows lies on
// drive D); nullopt: back to "C:\\Windows". Nothing else moves with it.
void overrideWindowsDirectory(std::optional<std::u16string> folder);

}  // namespace ps::fs
