// IsNetworkAlive over the interfaces of the process's network namespace, and the built-in "sensapi.dll".
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "base/errors.h"
#include "iphlp/sensapi.h"
#include "module/builtin.h"

namespace {

// The loopback host addresses every namespace has: they make no network. Other loopback addresses
// (127.77.0.1 on lo) stand for a network in a test namespace.
bool isBareLoopback(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    if (address->sa_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return true;
}

}  // namespace

extern "C" BOOL IsNetworkAlive(LPDWORD flags)
{
    bool alive = false;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return ps::fail(FALSE, ps::errnoToWin32(errno));
    for (ifaddrs* a = list; a && !alive; a = a->ifa_next) {
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP)) continue;
        if (a->ifa_addr->sa_family != AF_INET && a->ifa_addr->sa_family != AF_INET6) continue;
        alive = !isBareLoopback(a->ifa_addr);
    }
    ::freeifaddrs(list);
    if (!alive) return ps::fail(FALSE, ERROR_SUCCESS);
    if (flags) *flags = NETWORK_ALIVE_LAN;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace {

const ps::module::BuiltinExport kSensapi[] = {PS_BUILTIN_EXPORT(IsNetworkAlive)};

const bool kAdded = [] {
    ps::module::addBuiltinModule(u"sensapi.dll", kSensapi, std::size(kSensapi));
    return true;
}();

}  // namespace
