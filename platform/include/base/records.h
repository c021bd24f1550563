// The small system records that cross library, file and process boundaries, with their sizes pinned.
#pragma once

#include <cstddef>

#include "base/types.h"

// Declares plain structures and unions whose byte layout is a contract with whatever reads them on
// the other side of a boundary. The static assertions stop the build when a field's type, order or
// padding changes a pinned size or offset. The records with pointers or handles are pinned at
// their 64-bit sizes. File times and sizes come as two 32-bit halves, which the unions at the end
// join into one number.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;        // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;
static_assert(sizeof(SYSTEMTIME) == 16);

// Two DWORDs need only 4-byte alignment, so copy the halves into a ULARGE_INTEGER rather than
// casting the pointer. High 1 and low 0 mean 4,294,967,296 intervals, about 429.5 seconds.
struct FILETIME {
    DWORD dwLowDateTime;    // 100-ns intervals since 1601-01-01 UTC
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;
static_assert(sizeof(FILETIME) == 8);

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using CLSID = GUID;
using IID = GUID;
static_assert(sizeof(GUID) == 16);

// By the platform's convention right and bottom lie just outside the area, so left 10 and right
// 110 give a width of 100.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using RECTL = RECT;
using LPRECT = RECT*;
using PRECTL = RECTL*;
static_assert(sizeof(RECT) == 16);

struct POINT {
    LONG x;
    LONG y;
};
using POINTL = POINT;
using LPPOINT = POINT*;
using PPOINTL = POINTL*;
static_assert(sizeof(POINT) == 8);

struct SIZE {
    LONG cx;
    LONG cy;
};
using SIZEL = SIZE;
using LPSIZE = SIZE*;
static_assert(sizeof(SIZE) == 8);

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
static_assert(sizeof(SYSTEM_INFO) == 48);
static_assert(offsetof(SYSTEM_INFO, dwNumberOfProcessors) == 32);
static_assert(offsetof(SYSTEM_INFO, dwAllocationGranularity) == 40);

struct STARTUPINFOW {
    // The caller stores the structure's size here before passing it on.
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;
static_assert(sizeof(STARTUPINFOW) == 104);
// Four bytes of cb, 4 of padding, three 8-byte pointers and eight DWORDs put this field at 4 + 4 +
// 24 + 32 = 64.
static_assert(offsetof(STARTUPINFOW, wShowWindow) == 64);

struct PROCESS_INFORMATION {
    // Whoever receives a filled record owns both handles and must close each one.
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;
static_assert(sizeof(PROCESS_INFORMATION) == 24);

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The high half comes first here, unlike in FILETIME; the size is high * 2^32 + low.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
// 4 bytes of attributes, 24 of times and 16 for four DWORDs make 44, with no padding.
static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == 44);

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
static_assert(sizeof(SECURITY_ATTRIBUTES) == 24);

// An absolute security descriptor. Objects here keep no access lists, so the fields are only carried.
using PSID = void*;
// Left incomplete, so code can pass pointers to it but not read its contents.
struct ACL;
using PACL = ACL*;
struct SECURITY_DESCRIPTOR {
    BYTE Revision;
    BYTE Sbz1;
    WORD Control;
    PSID Owner;
    PSID Group;
    PACL Sacl;
    PACL Dacl;
};
using PSECURITY_DESCRIPTOR = void*;
static_assert(sizeof(SECURITY_DESCRIPTOR) == 40);
inline constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
// Tells a null Dacl that was set on purpose from one that was not supplied.
inline constexpr WORD SE_DACL_PRESENT = 0x0004;
inline constexpr WORD SE_DACL_DEFAULTED = 0x0008;
inline constexpr DWORD READ_CONTROL = 0x00020000;

// LowPart comes first to match little-endian order: QuadPart 0x100000002 reads as LowPart 2 and
// HighPart 1. Set both halves before reading QuadPart.
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;
static_assert(sizeof(ULARGE_INTEGER) == 8);

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        // Signed, as it carries the sign of the whole: QuadPart -1 gives HighPart -1 and LowPart
        // 0xFFFFFFFF.
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
static_assert(sizeof(LARGE_INTEGER) == 8);
