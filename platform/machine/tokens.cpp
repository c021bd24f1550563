// Tokens with privileges always granted and a group list from the host user, security identifiers,
// and a restart that is only reported.
#include "machine/tokens.h"

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/endian.h"
#include "base/errors.h"
#include "base/handle.h"

namespace {

// Answers the token, SID and restart calls with almost no state behind them: a token is an empty
// kernel object whose handle is only checked for its type, and its groups are worked out from the
// host user at each query. OpenProcessToken makes the handle, GetTokenInformation writes the group
// records and their SIDs into one caller buffer, and CheckTokenMembership uses both to look a SID
// up. The privilege calls record nothing, and ExitWindowsEx just writes a debug line. SIDs from
// AllocateAndInitializeSid are heap memory that the caller gives back through FreeSid.
struct TokenObject : ps::KernelObject {};

// A SID's bytes: revision, sub-authority count, six authority bytes, then the sub-authorities
// (little-endian 32-bit each).
constexpr size_t kSidHeader = 8;
constexpr BYTE kMaxSubAuthorities = 8;

// The length follows from the count in byte 1: two sub-authorities give 8 + 4 * 2 = 16 bytes.
size_t sidSize(const BYTE* sid) { return kSidHeader + 4u * sid[1]; }

// Fills exactly 8 + 4 * count bytes, so `out` must have that much room and `subs` at least `count`
// values.
void writeSid(BYTE* out, const SID_IDENTIFIER_AUTHORITY& authority, const DWORD* subs, BYTE count)
{
    out[0] = 1;
    out[1] = count;
    std::memcpy(out + 2, authority.Value, 6);
    for (BYTE i = 0; i < count; ++i) ps::put_le32(out + kSidHeader + 4u * i, subs[i]);
}

void writeSid(BYTE* out, const SID_IDENTIFIER_AUTHORITY& authority, std::initializer_list<DWORD> subs)
{
    writeSid(out, authority, subs.begin(), static_cast<BYTE>(subs.size()));
}

// DenyOnly still lists the administrators group but without the enabled bit, so a membership check
// on it answers no, just as for Absent.
enum class AdminGroup { Enabled, Absent, DenyOnly };

// Whether the host user counts as an administrator: root, or a member of the admin group.
bool hostUserIsAdmin()
{
    if (geteuid() == 0) return true;
    const char* name = std::getenv("PRINTSUITE_ADMIN_GROUP");
    // An unset and an empty variable both fall back to "sudo"; a group the host does not know
    // means no administrator, unless the user is root.
    const group* admins = getgrnam(name && *name ? name : "sudo");
    if (!admins) return false;
    // getgroups need not include the effective group, so that one is compared separately.
    if (getegid() == admins->gr_gid) return true;
    // A size of 0 asks just for the number of groups.
    int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // The loop runs on this second result: it may be smaller than the first, and -1 on failure
    // gives no iterations.
    count = getgroups(count, groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<size_t>(i)] == admins->gr_gid) return true;
    return false;
}

// The environment can force each of the three answers; another value, or none, leaves it to the
// host user. It is read anew on each call, so a change shows at the next query.
AdminGroup adminGroup()
{
    const char* forced = std::getenv("PRINTSUITE_TOKEN");
    std::string token = forced ? forced : "";
    if (token == "admin") return AdminGroup::Enabled;
    if (token == "user") return AdminGroup::Absent;
    if (token == "denyonly") return AdminGroup::DenyOnly;
    return hostUserIsAdmin() ? AdminGroup::Enabled : AdminGroup::Absent;
}

}  // namespace

// Meant to be called twice: the needed size is stored before the buffer is checked, so a first
// call with no buffer fails with ERROR_INSUFFICIENT_BUFFER yet tells the caller how much to
// allocate.
extern "C" BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS type, LPVOID information, DWORD length,
                                    LPDWORD returnLength)
{
    if (!ps::lookupHandleAs<TokenObject>(token)) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    if (type != TokenGroups || !returnLength) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    const AdminGroup admin = adminGroup();
    const DWORD count = admin == AdminGroup::Absent ? 1 : 2;
    // The group records, then the SIDs they point at (Everyone: 12 bytes, Administrators: 16).
    const size_t records = offsetof(TOKEN_GROUPS, Groups) + count * sizeof(SID_AND_ATTRIBUTES);
    // With 64-bit pointers and both groups, 8 + 2 * 16 = 40 bytes of records plus 12 + 16 bytes of
    // SIDs make 68.
    const size_t needed = records + 12 + (count == 2 ? 16 : 0);
    *returnLength = static_cast<DWORD>(needed);
    if (!information || length < needed) return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    auto* groups = static_cast<TOKEN_GROUPS*>(information);
    // The records point into the caller's own buffer, so the SIDs need no separate free and last
    // just as long as that buffer.
    BYTE* sids = static_cast<BYTE*>(information) + records;
    SID_AND_ATTRIBUTES* list = groups->Groups;
    groups->GroupCount = count;
    writeSid(sids, SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID});
    list[0] = {sids, SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED};
    if (count == 2) {
        writeSid(sids + 12, SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
        // Skips the 12 bytes of the Everyone SID, which has a single sub-authority.
        list[1].Sid = sids + 12;
        list[1].Attributes = admin == AdminGroup::Enabled
                                           ? SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED
                                           : SE_GROUP_USE_FOR_DENY_ONLY;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD sub0, DWORD sub1,
                                         DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid)
{
    // The upper limit matches the eight sub-authority parameters; a larger count would read past
    // the array below.
    if (!authority || !sid || count == 0 || count > kMaxSubAuthorities) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // All eight are gathered, but just the first `count` reach the SID.
    const DWORD all[kMaxSubAuthorities] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    auto* bytes = static_cast<BYTE*>(std::calloc(1, kSidHeader + 4u * count));
    if (!bytes) return ps::fail(FALSE, ERROR_NOT_ENOUGH_MEMORY);
    writeSid(bytes, *authority, all, count);
    *sid = bytes;
    return TRUE;
}

// FALSE means either different or a null argument; the last error, cleared before the comparison,
// tells the two apart.
extern "C" BOOL EqualSid(PSID first, PSID second)
{
    if (!first || !second) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    const auto* a = static_cast<const BYTE*>(first);
    const auto* b = static_cast<const BYTE*>(second);
    SetLastError(ERROR_SUCCESS);
    // Sizes are compared first, so memcmp never runs past the shorter SID.
    return sidSize(a) == sidSize(b) && std::memcmp(a, b, sidSize(a)) == 0;
}

extern "C" PVOID FreeSid(PSID sid)
{
    std::free(sid);
    return nullptr;
}

// Reads the token's group list and looks for an entry that matches the SID and is enabled. The
// return value tells whether the check worked; the answer itself goes to isMember.
extern "C" BOOL CheckTokenMembership(HANDLE token, PSID sid, BOOL* isMember)
{
    if (!sid || !isMember) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    HANDLE own = nullptr;
    // Without a token the process's own is opened, and `own` remembers that this function has to
    // close it.
    if (!token) {
        if (!OpenProcessToken(nullptr, TOKEN_QUERY, &own)) return FALSE;
        token = own;
    }
    DWORD needed = 0;
    // Expected to fail; it is called for the size. A bad handle leaves `needed` at 0, and the
    // second call then fails with the error the caller sees.
    GetTokenInformation(token, TokenGroups, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    const BOOL read = GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed);
    // Closed before the result is tested, so the failing path gives the handle back too.
    if (own) CloseHandle(own);
    if (!read) return FALSE;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    const SID_AND_ATTRIBUTES* list = groups->Groups;
    *isMember = FALSE;
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        const SID_AND_ATTRIBUTES& g = list[i];
        if (EqualSid(g.Sid, sid) && (g.Attributes & SE_GROUP_ENABLED) && !(g.Attributes & SE_GROUP_USE_FOR_DENY_ONLY))
            *isMember = TRUE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Process and access rights are ignored. Each call inserts a new token object, and the caller
// closes its handle.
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
    // Callers commonly test the last error even after TRUE, to learn whether all privileges were
    // assigned, so a stale value must not remain.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL ExitWindowsEx(UINT flags, DWORD)
{
    // The longest line, with eight hex digits, takes 26 characters and the terminator.
    char line[48];
    std::snprintf(line, sizeof line, "ExitWindowsEx(0x%X)\n", flags);
    ps::debug::write(line);
    return TRUE;
}
