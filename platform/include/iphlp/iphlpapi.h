// IP Helper: the network adapter list (GetAdaptersInfo), from PRINTSUITE_ADAPTERS or the host's interfaces,
// and the IPv4 address table (GetIpAddrTable) and adapter addresses (GetAdaptersAddresses) of the
// process's network namespace.
#pragma once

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

}  // namespace ps::iphlp
