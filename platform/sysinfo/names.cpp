// GetComputerNameW and GetUserNameW from the host's name and account.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/case_map.h"
#include "base/errors.h"
#include "base/text.h"
#include "sysinfo/sysinfo.h"

namespace ps::sysinfo {

// Finds the machine and account names on the host, converts them to UTF-16 and copies them into
// the caller's buffer. Both exported functions count in characters, and with a null or short
// buffer they store the needed size, terminator included, and fail. They differ in the error code
// and in the size given back on success.
std::u16string computerName()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) std::strcpy(host, "localhost");
    std::string name(host);
    // Keeps the first label: "desk.lan" gives "desk", and a name without a dot stays whole.
    name = name.substr(0, name.find('.'));
    std::u16string wide = upperCase(to_utf16(name));
    if (wide.size() > MAX_COMPUTERNAME_LENGTH) wide.resize(MAX_COMPUTERNAME_LENGTH);
    return wide;
}

// Tries the account entry of the effective user, then the USER variable, then the fixed name
// "user", so the result isn't empty.
std::u16string userName()
{
    std::vector<char> buf(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_name[0])
        return to_utf16(found->pw_name);
    const char* user = std::getenv("USER");
    return to_utf16(user && *user ? user : "user");
}

}  // namespace ps::sysinfo

extern "C" BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size)
{
    if (!size) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    std::u16string name = ps::sysinfo::computerName();
    DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        return ps::fail(FALSE, ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(buffer, name.c_str(), needed * sizeof(WCHAR));
    *size = needed - 1;
    return TRUE;
}

// On success the size includes the terminator: "user" gives 5, where GetComputerNameW would report
// 4 for a name of that length.
extern "C" BOOL GetUserNameW(LPWSTR buffer, LPDWORD size)
{
    if (!size) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    std::u16string name = ps::sysinfo::userName();
    DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, name.c_str(), needed * sizeof(WCHAR));
    *size = needed;
    return TRUE;
}
