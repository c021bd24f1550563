// GetIpNetTable2, GetIpNetTable and FreeMibTable over the kernel's neighbour table (a netlink
// RTM_GETNEIGH dump of the process's network namespace).
#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "iphlp/iphlpapi.h"
#include "netlink_socket.h"

namespace {

// Turns a netlink dump of the kernel's neighbour entries into the platform's two table layouts.
// Both queries go through dumpNeighbours, which opens a socket for that one call and parses the
// messages into Neighbour, the host-side form; stateOf then maps the kernel's state bits for
// either layout. GetIpNetTable2 allocates its result, which the caller releases with FreeMibTable,
// while GetIpNetTable fills a buffer the caller brings. Nothing is kept between calls.
struct Neighbour {
    int family = AF_INET;  // the host's number
    // Network byte order. An IPv4 address fills the first 4 bytes and the rest stay zero.
    BYTE address[16]{};
    int ifindex = 0;
    BYTE lladdr[IF_MAX_PHYS_ADDRESS_LENGTH]{};
    size_t lladdrLength = 0;
    uint16_t state = 0;  // NUD_*
    uint8_t flags = 0;   // NTF_*
};

// The neighbour entries of one host family (AF_UNSPEC: both); nullopt when the kernel cannot be asked.
std::optional<std::vector<Neighbour>> dumpNeighbours(int family)
{
    ps::iphlp::NetlinkSocket nl(0);
    if (!nl.valid()) return std::nullopt;
    struct {
        nlmsghdr header;
        ndmsg body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.ndm_family = static_cast<uint8_t>(family);
    std::vector<Neighbour> out;
    bool ok = nl.dump(&request, sizeof request, [&](const nlmsghdr& message) {
        // A message too short to hold an ndmsg is passed over before its body is read.
        if (message.nlmsg_type != RTM_NEWNEIGH || message.nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg))) return;
        const auto* body = static_cast<const ndmsg*>(NLMSG_DATA(&message));
        // The address size below is chosen between IPv4 and IPv6 alone, so other families must be
        // gone by then.
        if (body->ndm_family != AF_INET && body->ndm_family != AF_INET6) return;
        Neighbour n;
        n.family = body->ndm_family;
        n.ifindex = body->ndm_ifindex;
        n.state = body->ndm_state;
        n.flags = body->ndm_flags;
        const size_t addressSize = n.family == AF_INET ? 4 : 16;
        bool haveAddress = false;
        // The bytes left for attributes after both headers. RTA_NEXT counts them down and RTA_OK
        // ends the walk when no whole attribute remains.
        int rest = static_cast<int>(message.nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
        for (const rtattr* a = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(body) + NLMSG_ALIGN(sizeof(ndmsg)));
             RTA_OK(a, rest); a = RTA_NEXT(a, rest)) {
            const size_t length = RTA_PAYLOAD(a);
            // The length must fit the family exactly, 4 or 16 bytes, so the copy neither reads
            // past the attribute nor leaves an address half filled.
            if (a->rta_type == NDA_DST && length == addressSize) {
                std::memcpy(n.address, RTA_DATA(a), addressSize);
                haveAddress = true;
            } else if (a->rta_type == NDA_LLADDR && length <= sizeof n.lladdr) {
                // The check on length keeps the copy inside lladdr. A longer hardware address is
                // ignored and lladdrLength stays 0, as for an entry that has none.
                std::memcpy(n.lladdr, RTA_DATA(a), length);
                n.lladdrLength = length;
            }
        }
        // An entry is kept without a hardware address, which an unresolved neighbour lacks, but
        // not without its IP address.
        if (haveAddress) out.push_back(n);
    });
    // A dump that fails partway may already have added entries; they are dropped, so callers get
    // the whole table or nothing.
    if (!ok) return std::nullopt;
    return out;
}

// The state is a bit mask and the first match wins, so a permanent entry stays permanent whatever
// other bits are set. NUD_FAILED and a state of 0 match no test and end as NlnsUnreachable.
NL_NEIGHBOR_STATE stateOf(const Neighbour& n)
{
    if (n.state & (NUD_PERMANENT | NUD_NOARP)) return NlnsPermanent;
    if (n.state & NUD_REACHABLE) return NlnsReachable;
    if (n.state & NUD_STALE) return NlnsStale;
    if (n.state & NUD_DELAY) return NlnsDelay;
    if (n.state & NUD_PROBE) return NlnsProbe;
    if (n.state & NUD_INCOMPLETE) return NlnsIncomplete;
    return NlnsUnreachable;
}

// The interface type as the platform numbers it, from the host's hardware type.
UINT interfaceType(int ifindex)
{
    char name[IF_NAMESIZE] = {};
    // The interface may have gone since the dump; its entry is then still reported, with the type
    // "other".
    if (!::if_indextoname(static_cast<unsigned>(ifindex), name)) return MIB_IF_TYPE_OTHER;
    // No traffic passes through this socket: the ioctl needs a descriptor to ask through.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return MIB_IF_TYPE_OTHER;
    ifreq request{};
    // The zeroed request and the limit of IF_NAMESIZE - 1 keep the name terminated.
    std::strncpy(request.ifr_name, name, IF_NAMESIZE - 1);
    UINT type = MIB_IF_TYPE_OTHER;
    if (::ioctl(fd, SIOCGIFHWADDR, &request) == 0) {
        if (request.ifr_hwaddr.sa_family == ARPHRD_ETHER) type = MIB_IF_TYPE_ETHERNET;
        if (request.ifr_hwaddr.sa_family == ARPHRD_LOOPBACK) type = MIB_IF_TYPE_LOOPBACK;
    }
    ::close(fd);
    return type;
}

}  // namespace

// On success the caller owns *table, a single block. It is cleared before the family is checked,
// so every failure after the null check leaves it null.
extern "C" DWORD GetIpNetTable2(ADDRESS_FAMILY family, PMIB_IPNET_TABLE2* table)
{
    if (!table) return ERROR_INVALID_PARAMETER;
    *table = nullptr;
    // The platform and the host number IPv6 differently, so the family is translated and the
    // host's own number is refused.
    int hostFamily = AF_UNSPEC;
    if (family == WIN_AF_INET)
        hostFamily = AF_INET;
    else if (family == WIN_AF_INET6)
        hostFamily = AF_INET6;
    else if (family != WIN_AF_UNSPEC)
        return ERROR_INVALID_PARAMETER;
    auto neighbours = dumpNeighbours(hostFamily);
    if (!neighbours) return ERROR_GEN_FAILURE;
    if (neighbours->empty()) return ERROR_NOT_FOUND;

    // Rows start at the offset of Table, so five neighbours need that offset plus five rows. The
    // zeros from calloc matter: fields not set below, and the tail of a short hardware address,
    // stay 0.
    const size_t size = offsetof(MIB_IPNET_TABLE2, Table) + neighbours->size() * sizeof(MIB_IPNET_ROW2);
    auto* result = static_cast<MIB_IPNET_TABLE2*>(std::calloc(1, size));
    if (!result) return ERROR_NOT_ENOUGH_MEMORY;
    result->NumEntries = static_cast<ULONG>(neighbours->size());
    for (size_t i = 0; i < neighbours->size(); ++i) {
        const Neighbour& n = (*neighbours)[i];
        MIB_IPNET_ROW2& row = result->Table[i];
        if (n.family == AF_INET) {
            row.Address.Ipv4.sin_family = AF_INET;
            std::memcpy(&row.Address.Ipv4.sin_addr, n.address, 4);
            row.Address.si_family = WIN_AF_INET;
        } else {
            std::memcpy(&row.Address.Ipv6.sin6_addr, n.address, 16);
            row.Address.si_family = WIN_AF_INET6;
        }
        row.InterfaceIndex = static_cast<ULONG>(n.ifindex);
        // The index field of a LUID is 24 bits wide, hence the mask.
        row.InterfaceLuid.Info.NetLuidIndex = static_cast<ULONGLONG>(n.ifindex) & 0xFFFFFF;
        row.InterfaceLuid.Info.IfType = interfaceType(n.ifindex);
        std::memcpy(row.PhysicalAddress, n.lladdr, n.lladdrLength);
        row.PhysicalAddressLength = static_cast<ULONG>(n.lladdrLength);
        row.State = stateOf(n);
        // Bit 0 marks a router and bit 1 an unreachable entry, so a router that no longer answers
        // gets 3. row.State must be set first.
        row.Flags = static_cast<UCHAR>(((n.flags & NTF_ROUTER) ? 1 : 0) | (row.State == NlnsUnreachable ? 2 : 0));
    }
    *table = result;
    return ERROR_SUCCESS;
}

// Pairs with the calloc in GetIpNetTable2; null is accepted, as free ignores it.
extern "C" void FreeMibTable(void* memory) { std::free(memory); }

extern "C" ULONG GetIpNetTable(PMIB_IPNETTABLE table, ULONG* size, BOOL order)
{
    if (!size) return ERROR_INVALID_PARAMETER;
    auto neighbours = dumpNeighbours(AF_INET);
    if (!neighbours) return ERROR_GEN_FAILURE;
    if (neighbours->empty()) return ERROR_NO_DATA;
    std::vector<MIB_IPNETROW> rows;
    for (const Neighbour& n : *neighbours) {
        MIB_IPNETROW row{};
        row.dwIndex = static_cast<DWORD>(n.ifindex);
        // This row holds fewer address bytes than Neighbour does. A longer address is cut and the
        // cut length reported, which also bounds the copy; a 6-byte one passes whole.
        row.dwPhysAddrLen = static_cast<DWORD>(std::min<size_t>(n.lladdrLength, MAXLEN_PHYSADDR));
        std::memcpy(row.bPhysAddr, n.lladdr, row.dwPhysAddrLen);
        std::memcpy(&row.dwAddr, n.address, 4);
        // Five states count as dynamic, among them NlnsIncomplete, whose row may have no hardware
        // address.
        const NL_NEIGHBOR_STATE state = stateOf(n);
        row.dwType = state == NlnsPermanent     ? MIB_IPNET_TYPE_STATIC
                     : state == NlnsUnreachable ? MIB_IPNET_TYPE_INVALID
                                                : MIB_IPNET_TYPE_DYNAMIC;
        rows.push_back(row);
    }
    if (order)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const MIB_IPNETROW& x, const MIB_IPNETROW& y) { return ntohl(x.dwAddr) < ntohl(y.dwAddr); });
    const size_t needed = offsetof(MIB_IPNETTABLE, table) + rows.size() * sizeof(MIB_IPNETROW);
    // *size is written on this path alone; after success it still holds what the caller passed in.
    if (!table || *size < needed) {
        *size = static_cast<ULONG>(needed);
        return ERROR_INSUFFICIENT_BUFFER;
    }
    table->dwNumEntries = static_cast<DWORD>(rows.size());
    std::memcpy(table->table, rows.data(), rows.size() * sizeof(MIB_IPNETROW));
    return ERROR_SUCCESS;
}
