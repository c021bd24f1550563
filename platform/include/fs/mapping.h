// File mappings: CreateFileMappingW (file or page-file backed), MapViewOfFile, UnmapViewOfFile.
#pragma once

#include "base/records.h"
#include "base/types.h"

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD FILE_MAP_COPY = 0x0001;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Views start on multiples of this; GetSystemInfo reports the same value.
inline constexpr DWORD kAllocationGranularity = 65536;

extern "C" {
// `file` is a file handle or INVALID_HANDLE_VALUE (memory only; then the size must not be 0). A size
// beyond the file's end grows the file. Mappings have no name. The mapping keeps the file open after
// the file handle is closed.
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD sizeHigh,
                          DWORD sizeLow, LPCWSTR name);
// The offset must be a multiple of the allocation granularity (else ERROR_MAPPED_ALIGNMENT); a size
// of 0 maps to the end of the mapping. A view outlives its mapping handle.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID address);
}
