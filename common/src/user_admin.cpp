// The administrator test over the process token's group list.
#include "common/user_admin.h"

#include <vector>

#include "base/handle.h"
#include "machine/tokens.h"

namespace common {

BOOL IsUserAdmin()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return FALSE;
    DWORD needed = 0;
    GetTokenInformation(token, TokenGroups, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    const BOOL read = needed && GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed);
    CloseHandle(token);
    if (!read) return FALSE;
    PSID admins = nullptr;
    if (!AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                  0, 0, 0, 0, &admins))
        return FALSE;
    // A filtered token lists the group for deny only: it must not pass as an administrator.
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    const SID_AND_ATTRIBUTES* list = groups->Groups;
    BOOL admin = FALSE;
    for (DWORD i = 0; i < groups->GroupCount; ++i)
        if (EqualSid(list[i].Sid, admins) && (list[i].Attributes & SE_GROUP_ENABLED) &&
            !(list[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY))
            admin = TRUE;
    FreeSid(admins);
    return admin;
}

}  // namespace common
