// Process tokens, their privileges and group lists, security identifiers, and restarting the machine:
// privileges are always granted and nothing restarts.
#pragma once

#include <cstddef>

#include "base/types.h"

inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD SE_PRIVILEGE_ENABLED = 0x2;
inline constexpr UINT EWX_LOGOFF = 0x0;
inline constexpr UINT EWX_SHUTDOWN = 0x1;
inline constexpr UINT EWX_REBOOT = 0x2;
inline constexpr UINT EWX_FORCE = 0x4;

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};
static_assert(sizeof(LUID) == 8);

struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
};
static_assert(sizeof(LUID_AND_ATTRIBUTES) == 12);

struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};
static_assert(sizeof(TOKEN_PRIVILEGES) == 16);

// Security identifiers: revision 1, an authority of six bytes and up to eight sub-authorities.
using PSID = void*;
struct SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];
};
static_assert(sizeof(SID_IDENTIFIER_AUTHORITY) == 6);
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_WORLD_SID_AUTHORITY = {{0, 0, 0, 0, 0, 1}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY = {{0, 0, 0, 0, 0, 5}};
inline constexpr DWORD SECURITY_WORLD_RID = 0;
inline constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
inline constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;

struct SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;  // SE_GROUP_*
};
static_assert(sizeof(SID_AND_ATTRIBUTES) == 16);

struct TOKEN_GROUPS {
    DWORD GroupCount;
    SID_AND_ATTRIBUTES Groups[1];
};
static_assert(sizeof(TOKEN_GROUPS) == 24 && offsetof(TOKEN_GROUPS, Groups) == 8);

inline constexpr DWORD SE_GROUP_MANDATORY = 0x1;
inline constexpr DWORD SE_GROUP_ENABLED_BY_DEFAULT = 0x2;
inline constexpr DWORD SE_GROUP_ENABLED = 0x4;
inline constexpr DWORD SE_GROUP_USE_FOR_DENY_ONLY = 0x10;

enum TOKEN_INFORMATION_CLASS : int { TokenUser = 1, TokenGroups = 2 };

extern "C" {
BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, LUID* luid);
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD length,
                           TOKEN_PRIVILEGES* previousState, LPDWORD returnLength);
// TokenGroups only (other classes fail with ERROR_INVALID_PARAMETER), with the two-call size protocol: a
// buffer too small fails with ERROR_INSUFFICIENT_BUFFER and the size needed in `returnLength`. The
// process's list holds Everyone (S-1-1-0, enabled) and, when the effective user is root or belongs to
// the host group PRINTSUITE_ADMIN_GROUP names (default "sudo"), the Administrators group S-1-5-32-544
// enabled. PRINTSUITE_TOKEN=admin|user|denyonly forces it: listed enabled, not listed, or listed with
// SE_GROUP_USE_FOR_DENY_ONLY only (a filtered token).
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS type, LPVOID information, DWORD length,
                         LPDWORD returnLength);
BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD sub0, DWORD sub1,
                              DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid);
BOOL EqualSid(PSID first, PSID second);
PVOID FreeSid(PSID sid);
// Membership as access checks see it: the group is listed enabled and not for deny only. A null token
// is the process's.
BOOL CheckTokenMembership(HANDLE token, PSID sid, BOOL* isMember);
// Writes "ExitWindowsEx(0x<flags>)" to the debug sink and returns TRUE; the machine never restarts.
BOOL ExitWindowsEx(UINT flags, DWORD reason);
}
