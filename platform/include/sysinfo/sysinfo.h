// System information: processors and memory layout, the Windows version, the computer and user names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/records.h"
#include "base/types.h"

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
inline constexpr DWORD PROCESSOR_AMD_X8664 = 8664;
inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr BYTE VER_NT_WORKSTATION = 1;
inline constexpr BYTE VER_NT_SERVER = 3;
inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
inline constexpr DWORD UNLEN = 256;

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;  // the caller sets it to the record's size
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];    // service pack text; empty
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
static_assert(sizeof(OSVERSIONINFOW) == 276);
static_assert(offsetof(OSVERSIONINFOW, szCSDVersion) == 20);

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
static_assert(offsetof(OSVERSIONINFOEXW, wProductType) == 282);

extern "C" {
// Processors from the host (or the test override), page size 4,096, allocation granularity 65,536.
void GetSystemInfo(LPSYSTEM_INFO info);
// The machine's own processor architecture: AMD64 here, INTEL (0) under the test hook below.
void GetNativeSystemInfo(LPSYSTEM_INFO info);

// Version 10.0 workstation by default; the setting PRINTSUITE_WINDOWS_VERSION="major.minor[.build]"
// changes it, optionally followed by ";server" (product type 3) and ";r2" (Server 2003 R2, which
// GetSystemMetrics(SM_SERVERR2) reports); started processes inherit it. The record's size field must be 276 or 284, else
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExW(LPOSVERSIONINFOW info);
DWORD GetVersion();  // major in the low byte, minor in the next, build in the high word

// This is a 64-bit build on a 64-bit system: never a 32-bit process on a 64-bit one (FALSE).
BOOL IsWow64Process(HANDLE process, LPBOOL wow64Process);

// The host name up to its first dot, cut to 15 characters and upper-cased, as a NetBIOS name is.
// On input *size is the buffer size in characters; on success it is the length without the
// terminator; with a short buffer: ERROR_BUFFER_OVERFLOW and *size the size needed with it.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

// The host account name. *size counts the terminator on success; with a short buffer:
// ERROR_INSUFFICIENT_BUFFER and *size the size needed.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
}

namespace ps::sysinfo {

struct WindowsVersion {
    DWORD major = 10;
    DWORD minor = 0;
    DWORD build = 19045;
    BYTE productType = VER_NT_WORKSTATION;
    bool r2 = false;
};

// Test hooks: the processor count and version reported from now on (nullopt: back to the host/setting).
void overrideProcessorCount(std::optional<DWORD> count);
void overrideVersion(std::optional<WindowsVersion> version);
// Test hook: the architecture GetNativeSystemInfo reports (PROCESSOR_ARCHITECTURE_INTEL reaches the
// 32-bit Windows branches of callers); nullopt: the machine's own.
void overrideNativeArchitecture(std::optional<WORD> architecture);

// The version in force (setting or override).
WindowsVersion currentVersion();

// Reads a "major.minor[.build][;server][;r2]" setting; nullopt when malformed.
std::optional<WindowsVersion> parseVersion(std::string_view text);

std::u16string computerName();
std::u16string userName();

}  // namespace ps::sysinfo
