// GetIpAddrTable over the host's interfaces: what the process's network namespace holds.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "iphlp/iphlpapi.h"

// Gathers one row per IPv4 address from getifaddrs, sorts them on request and copies them into the
// caller's buffer. A null or short buffer gets the needed byte count in *size instead. The rows
// are read afresh on each call, so the size can change between asking and filling.
extern "C" ULONG GetIpAddrTable(PMIB_IPADDRTABLE table, ULONG* size, BOOL order)
{
    if (!size) return ERROR_INVALID_PARAMETER;
    std::vector<MIB_IPADDRROW> rows;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
            MIB_IPADDRROW row{};
            row.dwAddr = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
            row.dwIndex = ::if_nametoindex(a->ifa_name);
            if (a->ifa_netmask) row.dwMask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr;
            row.dwBCastAddr = 1;
            row.dwReasmSize = 65535;
            row.wType = MIB_IPADDR_PRIMARY;
            rows.push_back(row);
        }
        ::freeifaddrs(list);
    }
    if (order)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const MIB_IPADDRROW& x, const MIB_IPADDRROW& y) { return ntohl(x.dwAddr) < ntohl(y.dwAddr); });
    // An empty list still asks for room for one row; three addresses ask for three.
    const size_t needed = offsetof(MIB_IPADDRTABLE, table) + std::max<size_t>(rows.size(), 1) * sizeof(MIB_IPADDRROW);
    if (!table || *size < needed) {
        *size = static_cast<ULONG>(needed);
        return ERROR_INSUFFICIENT_BUFFER;
    }
    table->dwNumEntries = static_cast<DWORD>(rows.size());
    if (!rows.empty()) std::memcpy(table->table, rows.data(), rows.size() * sizeof(MIB_IPADDRROW));
    return 0;
}
