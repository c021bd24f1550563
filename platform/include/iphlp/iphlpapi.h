// IP Helper: the network adapter list (GetAdaptersInfo), from PRINTSUITE_ADAPTERS or the host's interfaces,
// and the IPv4 address table (GetIpAddrTable), adapter addresses (GetAdaptersAddresses), neighbour
// tables (GetIpNetTable2, GetIpNetTable) and address-change notification (NotifyAddrChange) of the
// process's network namespace.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

inline constexpr int MAX_ADAPTER_NAME_LENGTH = 256;
inline constexpr int MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
inline constexpr int MAX_ADAPTER_ADDRESS_LENGTH = 8;

inline constexpr UINT MIB_IF_TYPE_OTHER = 1;
inline constexpr UINT MIB_IF_TYPE_ETHERNET = 6;
inline constexpr UINT MIB_IF_TYPE_PPP = 23;
inline constexpr UINT MIB_IF_TYPE_LOOPBACK = 24;
inline constexpr UINT IF_TYPE_IEEE80211 = 71;

// One adapter of the list; the list is chained through Next inside the caller's buffer.
struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;               // MIB_IF_TYPE_* or IF_TYPE_IEEE80211
    UINT DhcpEnabled;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

// One IPv4 address of the table; addresses and masks in network byte order.
struct MIB_IPADDRROW {
    DWORD dwAddr;
    DWORD dwIndex;      // the interface's index
    DWORD dwMask;
    DWORD dwBCastAddr;  // 1: the interface broadcasts with the host bits set
    DWORD dwReasmSize;
    unsigned short unused1;
    unsigned short wType;
};
static_assert(sizeof(MIB_IPADDRROW) == 24);
struct MIB_IPADDRTABLE {
    DWORD dwNumEntries;
    MIB_IPADDRROW table[1];  // dwNumEntries rows
};
static_assert(sizeof(MIB_IPADDRTABLE) == 28);
using PMIB_IPADDRTABLE = MIB_IPADDRTABLE*;
inline constexpr unsigned short MIB_IPADDR_PRIMARY = 1;

// Adapter addresses, as far as callers read them: the first published layout of the record (up to
// FirstPrefix). The address lists are not given (null); flags, indexes, names and the type are.
inline constexpr DWORD IP_ADAPTER_IPV4_ENABLED = 0x0080;
inline constexpr DWORD IP_ADAPTER_IPV6_ENABLED = 0x0100;
struct IP_ADAPTER_ADDRESSES {
    ULONG Length;  // sizeof this record
    DWORD IfIndex;  // the interface index
    IP_ADAPTER_ADDRESSES* Next;
    char* AdapterName;
    void* FirstUnicastAddress;
    void* FirstAnycastAddress;
    void* FirstMulticastAddress;
    void* FirstDnsServerAddress;
    WCHAR* DnsSuffix;
    WCHAR* Description;
    WCHAR* FriendlyName;
    BYTE PhysicalAddress[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD PhysicalAddressLength;
    DWORD Flags;  // IP_ADAPTER_IPV4_ENABLED, IP_ADAPTER_IPV6_ENABLED
    DWORD Mtu;
    DWORD IfType;  // MIB_IF_TYPE_* or IF_TYPE_IEEE80211
    DWORD OperStatus;  // 1 up, 2 down
    DWORD Ipv6IfIndex;  // 0 without IPv6
    DWORD ZoneIndices[16];
    void* FirstPrefix;
};
static_assert(sizeof(IP_ADAPTER_ADDRESSES) == 184);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, Next) == 8 && offsetof(IP_ADAPTER_ADDRESSES, Flags) == 92);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, Ipv6IfIndex) == 108 && offsetof(IP_ADAPTER_ADDRESSES, FirstPrefix) == 176);
using PIP_ADAPTER_ADDRESSES = IP_ADAPTER_ADDRESSES*;

// Address families as the platform numbers them: its IPv6 value differs from the host's AF_INET6.
using ADDRESS_FAMILY = USHORT;
inline constexpr ADDRESS_FAMILY WIN_AF_UNSPEC = 0;
inline constexpr ADDRESS_FAMILY WIN_AF_INET = 2;
inline constexpr ADDRESS_FAMILY WIN_AF_INET6 = 23;

// An IPv4 or IPv6 socket address; si_family holds WIN_AF_INET or WIN_AF_INET6. The two members have
// the host's sockaddr_in and sockaddr_in6 layouts, which are the platform's apart from that number.
union SOCKADDR_INET {
    sockaddr_in Ipv4;
    sockaddr_in6 Ipv6;
    ADDRESS_FAMILY si_family;
};
static_assert(sizeof(SOCKADDR_INET) == 28 && alignof(SOCKADDR_INET) == 4);

union NET_LUID {
    ULONGLONG Value;
    struct {
        ULONGLONG Reserved : 24;
        ULONGLONG NetLuidIndex : 24;
        ULONGLONG IfType : 16;  // MIB_IF_TYPE_*
    } Info;
};
static_assert(sizeof(NET_LUID) == 8);

inline constexpr int IF_MAX_PHYS_ADDRESS_LENGTH = 32;

enum NL_NEIGHBOR_STATE : int {
    NlnsUnreachable = 0,
    NlnsIncomplete = 1,
    NlnsProbe = 2,
    NlnsDelay = 3,
    NlnsStale = 4,
    NlnsReachable = 5,
    NlnsPermanent = 6,
};

// One neighbour (ARP or neighbour-discovery) entry.
struct MIB_IPNET_ROW2 {
    SOCKADDR_INET Address;
    ULONG InterfaceIndex;
    NET_LUID InterfaceLuid;
    UCHAR PhysicalAddress[IF_MAX_PHYS_ADDRESS_LENGTH];
    ULONG PhysicalAddressLength;  // 0 while the entry is unresolved
    NL_NEIGHBOR_STATE State;
    UCHAR Flags;                  // bit 0: the neighbour is a router; bit 1: unreachable
    ULONG ReachabilityTime;       // milliseconds; not kept (0)
};
static_assert(sizeof(MIB_IPNET_ROW2) == 88);
static_assert(offsetof(MIB_IPNET_ROW2, InterfaceIndex) == 28 && offsetof(MIB_IPNET_ROW2, InterfaceLuid) == 32);
static_assert(offsetof(MIB_IPNET_ROW2, PhysicalAddress) == 40 && offsetof(MIB_IPNET_ROW2, PhysicalAddressLength) == 72);
static_assert(offsetof(MIB_IPNET_ROW2, State) == 76 && offsetof(MIB_IPNET_ROW2, Flags) == 80);
static_assert(offsetof(MIB_IPNET_ROW2, ReachabilityTime) == 84);
struct MIB_IPNET_TABLE2 {
    ULONG NumEntries;
    MIB_IPNET_ROW2 Table[1];  // NumEntries rows
};
static_assert(sizeof(MIB_IPNET_TABLE2) == 96 && offsetof(MIB_IPNET_TABLE2, Table) == 8);
using PMIB_IPNET_TABLE2 = MIB_IPNET_TABLE2*;

// One IPv4 neighbour entry of the older table; the address in network byte order.
inline constexpr int MAXLEN_PHYSADDR = 8;
inline constexpr DWORD MIB_IPNET_TYPE_OTHER = 1;
inline constexpr DWORD MIB_IPNET_TYPE_INVALID = 2;
inline constexpr DWORD MIB_IPNET_TYPE_DYNAMIC = 3;
inline constexpr DWORD MIB_IPNET_TYPE_STATIC = 4;
struct MIB_IPNETROW {
    DWORD dwIndex;
    DWORD dwPhysAddrLen;
    BYTE bPhysAddr[MAXLEN_PHYSADDR];
    DWORD dwAddr;
    DWORD dwType;  // MIB_IPNET_TYPE_*
};
static_assert(sizeof(MIB_IPNETROW) == 24 && offsetof(MIB_IPNETROW, dwAddr) == 16);
struct MIB_IPNETTABLE {
    DWORD dwNumEntries;
    MIB_IPNETROW table[1];  // dwNumEntries rows
};
static_assert(sizeof(MIB_IPNETTABLE) == 28);
using PMIB_IPNETTABLE = MIB_IPNETTABLE*;

struct OVERLAPPED;

extern "C" {
// The interfaces of the process's network namespace in index order, loopback last (as the platform
// lists its loopback pseudo-interface). `family` AF_UNSPEC (0), AF_INET or AF_INET6 keeps the
// interfaces with an address of that family; `flags` and `reserved` are ignored. Two-call protocol:
// ERROR_BUFFER_OVERFLOW with the size in *size; ERROR_NO_DATA when no interface qualifies. The
// result is the error code itself.
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, void* reserved, PIP_ADAPTER_ADDRESSES addresses, ULONG* size);
// The IPv4 addresses of the process's network namespace, in ascending order of address when `order` is
// set. Two-call protocol: ERROR_INSUFFICIENT_BUFFER with the size needed in *size when the buffer is
// too small (or null); ERROR_INVALID_PARAMETER without size. The result is the error code itself.
ULONG GetIpAddrTable(PMIB_IPADDRTABLE table, ULONG* size, BOOL order);
// Two-call protocol: when *size is too small (or info is null) answers ERROR_BUFFER_OVERFLOW with the
// size needed in *size. No adapter gives ERROR_NO_DATA; an unreadable or malformed adapter file
// ERROR_FILE_NOT_FOUND or ERROR_INVALID_DATA. The result is the error code itself.
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO info, ULONG* size);

// The neighbour entries of the process's network namespace, in the kernel's order: `family`
// WIN_AF_INET, WIN_AF_INET6 or WIN_AF_UNSPEC (both). *table is allocated here and freed by
// FreeMibTable. ERROR_INVALID_PARAMETER for another family or a null table; ERROR_NOT_FOUND when no
// entry qualifies (*table null); ERROR_GEN_FAILURE when the kernel cannot be asked. The result is the
// error code itself.
DWORD GetIpNetTable2(ADDRESS_FAMILY family, PMIB_IPNET_TABLE2* table);
void FreeMibTable(void* memory);
// The IPv4 neighbour entries, in ascending order of address when `order` is set. Two-call protocol:
// ERROR_INSUFFICIENT_BUFFER with the size needed in *size when the buffer is too small (or null);
// ERROR_NO_DATA when the table is empty; ERROR_INVALID_PARAMETER without size.
ULONG GetIpNetTable(PMIB_IPNETTABLE table, ULONG* size, BOOL order);

// Asks to be told of the next change of the namespace's IPv4 or IPv6 addresses. Only the overlapped
// form is offered: it answers ERROR_IO_PENDING at once and sets overlapped->hEvent when an address is
// added or removed (once; ask again for the next). The watch ends unsignalled when the event's last
// handle is closed. *handle is set to null. Without an overlapped structure: ERROR_NOT_SUPPORTED.
DWORD NotifyAddrChange(HANDLE* handle, OVERLAPPED* overlapped);
}

namespace ps::iphlp {

struct Adapter {
    UINT type = MIB_IF_TYPE_OTHER;
    std::vector<BYTE> address;  // at most 8 bytes
    std::string description;
    std::string name;
};

// Parses an adapter file: one adapter per line, "TYPE MAC DESCRIPTION", the MAC as six hexadecimal
// pairs separated by ':' or '-'; blank lines and lines starting with '#' are skipped. nullopt when
// any line is malformed.
std::optional<std::vector<Adapter>> parseAdapterList(std::string_view text);

// Process hook: reads PRINTSUITE_IPHLPAPI_MISSING again and rebuilds the built-in "iphlpapi.dll" by it
// (comma-separated export names to leave out, or "iphlpapi.dll" for no module at all). The library
// does this once when it is loaded.
void applyMissingSetting();

}  // namespace ps::iphlp
