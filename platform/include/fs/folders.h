// File and folder operations by Windows name: delete, copy, move, folders, attributes, full and current paths.
#pragma once

#include "base/records.h"
#include "base/types.h"

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

inline constexpr DWORD COPY_FILE_FAIL_IF_EXISTS = 0x1;
inline constexpr DWORD COPY_FILE_RESTARTABLE = 0x2;

// The progress routine of CopyFileExW: sizes and offsets in bytes; PROGRESS_CONTINUE goes on.
using LPPROGRESS_ROUTINE = DWORD (*)(LARGE_INTEGER totalSize, LARGE_INTEGER transferred, LARGE_INTEGER streamSize,
                                     LARGE_INTEGER streamTransferred, DWORD streamNumber, DWORD reason, HANDLE source,
                                     HANDLE target, LPVOID data);

extern "C" {
BOOL DeleteFileW(LPCWSTR name);
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);
// CopyFileW with flags: COPY_FILE_FAIL_IF_EXISTS as failIfExists; COPY_FILE_RESTARTABLE is accepted (a
// copy here is whole or nothing, so a restart always starts over). A cancel flag already set fails with
// ERROR_REQUEST_ABORTED. No caller asks for progress: a progress routine fails with
// ERROR_CALL_NOT_IMPLEMENTED and a fixme line.
BOOL CopyFileExW(LPCWSTR existing, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data, LPBOOL cancel, DWORD flags);
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryW(LPCWSTR name);
BOOL PathFileExistsW(LPCWSTR name);
// Appends a backslash to a path in a MAX_PATH buffer unless it is empty or ends in one; returns the address
// of its terminating zero. Null for a null path, or when the path and its backslash would not fit.
LPWSTR PathAddBackslashW(LPWSTR path);

// FILE_ATTRIBUTE_READONLY is the absence of every write bit. The layer enforces it itself, so a
// read-only file refuses writes, truncation, replacement and deletion even to the superuser.
DWORD GetFileAttributesW(LPCWSTR name);
BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes);

// Both return the length without the terminator, or (buffer too small) the size needed with it.
DWORD GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart);
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR name);

// Free and total bytes of the file system that holds the folder (statvfs of its host path). The
// setting PRINTSUITE_DISKFREE=<bytes> reports that figure as free (and available) space instead.
BOOL GetDiskFreeSpaceExW(LPCWSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total, PULARGE_INTEGER totalFree);
}
