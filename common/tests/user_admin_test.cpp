// The administrator test against the forced token kinds, and the token calls it rests on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "common/user_admin.h"
#include "machine/tokens.h"

namespace {

// Selects the token kind for one scope through the environment, so it must be alive before the
// token calls it is meant to steer. The destructor removes the variable instead of restoring an
// earlier value, so two of these must not overlap.
class ForcedToken {
public:
    explicit ForcedToken(const char* kind) { setenv("PRINTSUITE_TOKEN", kind, 1); }
    ~ForcedToken() { unsetenv("PRINTSUITE_TOKEN"); }
};

// Builds S-1-5-32-544: two subauthorities are used and the six zeros are ignored. The caller owns
// the result and releases it with FreeSid.
PSID admins()
{
    PSID sid = nullptr;
    EXPECT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS,
                                         0, 0, 0, 0, 0, 0, &sid));
    return sid;
}

TEST(IsUserAdmin, OnlyAnEnabledAdministratorsGroupCounts)
{
    struct Case {
        const char* token;
        BOOL admin;
    };
    // A deny-only group is what a filtered token of an administrator holds: it grants nothing.
    for (const Case& c : {Case{"admin", TRUE}, Case{"user", FALSE}, Case{"denyonly", FALSE}}) {
        ForcedToken forced(c.token);
        EXPECT_EQ(common::IsUserAdmin(), c.admin) << c.token;
        PSID sid = admins();
        // 2 is neither TRUE nor FALSE, so a call that succeeds without writing the answer fails
        // the comparison below.
        BOOL member = 2;
        EXPECT_TRUE(CheckTokenMembership(nullptr, sid, &member));
        EXPECT_EQ(member, c.admin) << c.token;
        FreeSid(sid);
    }
}

TEST(GetTokenInformation, TwoCallSizeProtocolAndTheDenyOnlyGroup)
{
    ForcedToken forced("denyonly");
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD needed = 0;
    // Overwrites the last error so that a leftover ERROR_INSUFFICIENT_BUFFER cannot satisfy the
    // check.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(needed, sizeof(TOKEN_GROUPS));
    std::vector<BYTE> buffer(needed);
    SetLastError(0xdeadbeef);
    // One byte short must fail as well. This call may rewrite the size, and the next one passes it
    // on, so it must still report the full requirement.
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, buffer.data(), needed - 1, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed));
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    // Groups is declared with one element; the pointer reaches the second entry, which GroupCount
    // confirms first.
    const SID_AND_ATTRIBUTES* list = groups->Groups;
    ASSERT_EQ(groups->GroupCount, 2u);
    PSID sid = admins();
    EXPECT_TRUE(EqualSid(list[1].Sid, sid));
    EXPECT_FALSE(EqualSid(list[0].Sid, sid));
    // Exact equality also rules out an enabled bit beside the deny-only one.
    EXPECT_EQ(list[1].Attributes, SE_GROUP_USE_FOR_DENY_ONLY);
    FreeSid(sid);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(token);
}

}  // namespace
