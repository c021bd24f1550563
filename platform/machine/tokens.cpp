// Tokens and privileges always granted, and a restart that is only reported.
#include "machine/tokens.h"

#include <cstdio>
#include <memory>

#include "base/debug.h"
#include "base/errors.h"
#include "base/handle.h"

namespace {

struct TokenObject : ps::KernelObject {};

}  // namespace

extern "C" BOOL OpenProcessToken(HANDLE, DWORD, PHANDLE token)
{
    if (!token) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *token = ps::insertHandle(std::make_shared<TokenObject>());
    return TRUE;
}

extern "C" BOOL LookupPrivilegeValueW(LPCWSTR, LPCWSTR name, LUID* luid)
{
    if (!name || !luid) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    *luid = LUID{19, 0};  // every privilege the same: nothing checks it
    return TRUE;
}

extern "C" BOOL AdjustTokenPrivileges(HANDLE token, BOOL, TOKEN_PRIVILEGES*, DWORD, TOKEN_PRIVILEGES*, LPDWORD returnLength)
{
    if (!ps::lookupHandleAs<TokenObject>(token)) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (returnLength) *returnLength = 0;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL ExitWindowsEx(UINT flags, DWORD)
{
    char line[48];
    std::snprintf(line, sizeof line, "ExitWindowsEx(0x%X)\n", flags);
    ps::debug::write(line);
    return TRUE;
}
