// GetAdaptersAddresses over the interfaces of the process's network namespace.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "iphlp/iphlpapi.h"

namespace {

// Lists the network interfaces of the process's namespace as a linked chain of adapter records in
// one buffer the caller supplies. The helper merges what the system reports into one entry per
// interface, and the exported function filters those by address family, works out the bytes needed
// and then fills the buffer. Callers ask for the size first and call again with enough room; the
// interfaces are read afresh on each call, so the size can change in between.
struct Interface {
    std::string name;
    bool loopback = false, up = false, ipv4 = false, ipv6 = false;
};

// Each interface once, in index order, loopback after the others.
std::vector<std::pair<unsigned, Interface>> namespaceInterfaces()
{
    std::map<unsigned, Interface> byIndex;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    // getifaddrs gives an entry per address, so an interface with an IPv4 and an IPv6 address
    // appears several times; keying by index merges them, and the family flags add up.
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        unsigned index = ::if_nametoindex(a->ifa_name);
        // Index 0 means the name no longer resolves, as when the interface vanished after the list
        // was taken.
        if (!index) continue;
        Interface& entry = byIndex[index];
        entry.name = a->ifa_name;
        entry.loopback = a->ifa_flags & IFF_LOOPBACK;
        entry.up = a->ifa_flags & IFF_UP;
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) entry.ipv4 = true;
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET6) entry.ipv6 = true;
    }
    ::freeifaddrs(list);
    std::vector<std::pair<unsigned, Interface>> out;
    for (bool loopback : {false, true})
        for (auto& [index, entry] : byIndex)
            if (entry.loopback == loopback) out.emplace_back(index, entry);
    return out;
}

}  // namespace

extern "C" ULONG GetAdaptersAddresses(ULONG family, ULONG, void*, PIP_ADAPTER_ADDRESSES addresses, ULONG* size)
{
    if (!size || (family != AF_UNSPEC && family != AF_INET && family != AF_INET6)) return ERROR_INVALID_PARAMETER;
    std::vector<std::pair<unsigned, Interface>> chosen;
    for (auto& entry : namespaceInterfaces()) {
        const Interface& i = entry.second;
        if ((family == AF_INET && !i.ipv4) || (family == AF_INET6 && !i.ipv6)) continue;
        chosen.push_back(entry);
    }
    if (chosen.empty()) return ERROR_NO_DATA;
    // Records, each adapter's description and friendly name (its name, wide), then the names.
    size_t needed = chosen.size() * sizeof(IP_ADAPTER_ADDRESSES);
    // Each name is stored once in bytes and twice wide, all with terminators: "eth0" takes 5 + 2 *
    // 5 * 2 = 25 bytes. This sum must match what the loops below write.
    for (auto& [index, i] : chosen) needed += i.name.size() + 1 + 2 * (i.name.size() + 1) * sizeof(WCHAR);
    if (!addresses || *size < needed) {
        *size = static_cast<ULONG>(needed);
        return ERROR_BUFFER_OVERFLOW;
    }
    // Fields not set below therefore read as zero or null.
    std::memset(addresses, 0, needed);
    auto* records = addresses;
    // The wide texts first, so each stays aligned for its characters; the 8-bit names after them.
    auto* wideText = reinterpret_cast<WCHAR*>(records + chosen.size());
    for (size_t n = 0; n < chosen.size(); ++n) {
        const auto& [index, i] = chosen[n];
        IP_ADAPTER_ADDRESSES& r = records[n];
        r.Length = sizeof r;
        r.IfIndex = index;  // the interface is there for IPv4 even while it holds no address
        r.Ipv6IfIndex = i.ipv6 ? index : 0;
        r.Next = n + 1 < chosen.size() ? &records[n + 1] : nullptr;
        r.Flags = (i.ipv4 ? IP_ADAPTER_IPV4_ENABLED : 0) | (i.ipv6 ? IP_ADAPTER_IPV6_ENABLED : 0);
        r.IfType = i.loopback ? MIB_IF_TYPE_LOOPBACK : MIB_IF_TYPE_ETHERNET;
        r.OperStatus = i.up ? 1 : 2;
        r.Mtu = 1500;
        for (WCHAR** wide : {&r.Description, &r.FriendlyName}) {
            *wide = wideText;
            // The cast keeps bytes above 0x7F from being sign-extended; one byte becomes one wide
            // character, as the size sum assumes.
            for (char c : i.name) *wideText++ = static_cast<unsigned char>(c);
            *wideText++ = 0;
        }
    }
    auto* narrow = reinterpret_cast<char*>(wideText);
    for (size_t n = 0; n < chosen.size(); ++n) {
        const std::string& name = chosen[n].second.name;
        records[n].AdapterName = narrow;
        std::memcpy(narrow, name.c_str(), name.size() + 1);
        narrow += name.size() + 1;
    }
    return ERROR_SUCCESS;
}
