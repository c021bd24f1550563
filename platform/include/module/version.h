// The version-information calls: a module's version resource (VS_VERSIONINFO) and the values in it.
#pragma once

#include <cstddef>

#include "base/types.h"

using PUINT = UINT*;

// The fixed part of a version resource: the value of its root node.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;         // VS_FFI_SIGNATURE
    DWORD dwStrucVersion;      // VS_FFI_STRUCVERSION
    DWORD dwFileVersionMS;     // major << 16 | minor
    DWORD dwFileVersionLS;     // build << 16 | revision
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileVersionMS) == 8 && offsetof(VS_FIXEDFILEINFO, dwProductVersionMS) == 16);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileOS) == 32 && offsetof(VS_FIXEDFILEINFO, dwFileDateLS) == 48);

inline constexpr WORD VS_VERSION_INFO = 1;  // the resource name of a module's version
inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
inline constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;
inline constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
inline constexpr DWORD VFT_APP = 1;
inline constexpr DWORD VFT_DLL = 2;

extern "C" {
// The size of the file's version resource (resource 1 of type RT_VERSION, in the thread's resource
// language), found by the loader rule; *handle is set to 0. 0 on failure: ERROR_MOD_NOT_FOUND for no
// such file, ERROR_BAD_EXE_FORMAT for a file that is no module, ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_NAME_NOT_FOUND for a module without a version, ERROR_INVALID_DATA when the
// resource's root node does not fit in it.
DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle);
// Copies the version resource into `data`. A buffer smaller than the resource fails with
// ERROR_INSUFFICIENT_BUFFER and copies nothing; the other failures are as for the size.
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, LPVOID data);
// A value of a block that GetFileVersionInfoW copied: "\" gives the VS_FIXEDFILEINFO (length in
// bytes), "\VarFileInfo\Translation" the language and code-page pairs (bytes), and
// "\StringFileInfo\<lang><cp>\<name>" a text (length in characters with its terminator). Keys compare
// without regard to case. The walk stays inside the lengths of the block: FALSE with
// ERROR_RESOURCE_TYPE_NOT_FOUND for a path that is not there, ERROR_INVALID_DATA for a node whose
// lengths do not fit its parent.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, PUINT length);
}
