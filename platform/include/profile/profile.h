// Private profile (INI) files: the platform's GetPrivateProfile*/WritePrivateProfileString calls.
//
// Files are named by Windows path (a bare file name lies in C:\Windows). Reads see every committed
// write of every process on the very next call; a write locks the file against other writers,
// rewrites it through a temporary file and renames that over it, so a reader sees each key either
// before or after a write, and concurrent writers lose nothing. CR and LF in a section, key or
// value are written as blanks; a key holding "=" or starting with "[" or ";" would change the file's
// structure and is refused (ERROR_INVALID_PARAMETER). A read-only file refuses writes
// (ERROR_ACCESS_DENIED) and no folder is ever created.
#pragma once

#include "base/types.h"

extern "C" {
// With a null section: the section names; with a null key: the section's key names. Lists are
// NUL-separated and end with a second NUL; a list that does not fit is cut and ends in two NULs and
// the result is size - 2. A value is cut to size - 1 and terminated; the result is the count copied.
// A missing file, section or key gives the default (trailing blanks trimmed; null is "").
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR file);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR file);

// An optional sign and the leading decimal digits of the value (no digits: 0); a missing key gives
// the default.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);

// Every non-empty line of the section (lines without "=" included, comments left out), as a list.
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR file);
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file);

// A null value deletes the key, a null key the section. Creates the file (UTF-8, CRLF) and the
// section as needed; an existing file keeps its encoding, line ends, other lines and comments.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
}
