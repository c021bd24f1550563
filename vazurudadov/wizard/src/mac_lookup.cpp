// The printer's MAC address from the neighbour table: GetIpNetTable2 for both families, GetIpNetTable
// for IPv4 on a system without it.
#include "wizard/mac_lookup.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/errors.h"
#include "base/strings.h"
#include "base/text.h"
#include "module/library.h"
#include "setup/net_address.h"

namespace ps::setup {

namespace {

constexpr size_t kMacMax = 20;  // the record's MAC field

void log(const char* text) { OutputDebugStringA(text); }

// Writes two upper-case digits per byte without separators, so a 6-byte address gives 12
// characters. The cut at kMacMax leaves room for 10 bytes.
std::u16string hexOf(const BYTE* bytes, size_t length)
{
    std::string out;
    char pair[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%.2X", bytes[i]);
        out += pair;
    }
    return to_utf16(out.substr(0, kMacMax));
}

// Brings a table address into text form, because rows are matched with the record's address as
// text. A family other than IPv4 or IPv6 gives an empty string.
std::u16string textOf(const SOCKADDR_INET& address)
{
    if (address.si_family == WIN_AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address.Ipv4.sin_addr, text, sizeof text);
        return to_utf16(text);
    }
    if (address.si_family == WIN_AF_INET6) {
        std::array<BYTE, 16> bytes;
        std::memcpy(bytes.data(), &address.Ipv6.sin6_addr, 16);
        return to_utf16(FormatIPv6Address(bytes));
    }
    return {};
}

// Ignores case, so IPv6 addresses match whether their hex digits are upper or lower case.
bool sameText(const std::u16string& a, const std::u16string& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// Through GetIpNetTable2: the MAC, or empty when no row holds the address or the call failed.
std::u16string fromTable2(bool ipv6, const std::u16string& sender, const NeighbourFunctions& f)
{
    PMIB_IPNET_TABLE2 table = nullptr;
    if (f.getIpNetTable2(ipv6 ? WIN_AF_INET6 : WIN_AF_INET, &table) != ERROR_SUCCESS || !table) {
        log(ipv6 ? "Get Mac Address fail(ipv6)." : "Get Mac Address fail(ipv4).");
        return {};
    }
    std::u16string mac;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPNET_ROW2& row = table->Table[i];
        if (!sameText(textOf(row.Address), sender)) continue;
        // The length comes from the row, so it is limited to the size of the address array before
        // hexOf reads that many bytes. The first matching row ends the search.
        mac = hexOf(row.PhysicalAddress, std::min<size_t>(row.PhysicalAddressLength, IF_MAX_PHYS_ADDRESS_LENGTH));
        break;
    }
    // The system allocated the table, so it goes back through FreeMibTable; mac holds its own copy
    // by then.
    if (f.freeMibTable) f.freeMibTable(table);
    return mac;
}

// Through GetIpNetTable and its two calls: the MAC, or empty.
std::u16string fromTable(const std::u16string& sender, const NeighbourFunctions& f)
{
    ULONG size = 0;
    // The first call passes no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER,
    // leaving the needed size behind. If the table outgrows that size before the second call, that
    // call fails and the result is empty.
    if (f.getIpNetTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        log("Get Mac Address fail(ipv4).");
        return {};
    }
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
    if (!buffer) {
        log("CMemoryException.");
        return {};
    }
    auto* table = reinterpret_cast<PMIB_IPNETTABLE>(buffer.get());
    if (f.getIpNetTable(table, &size, FALSE) != ERROR_SUCCESS) {
        log("Get Mac Address fail(ipv4).");
        return {};
    }
    // The rows the table says it holds, as far as the buffer reaches.
    const size_t fits = (size - offsetof(MIB_IPNETTABLE, table)) / sizeof(MIB_IPNETROW);
    // With a 4-byte header and 24-byte rows, a buffer of 76 bytes holds (76 - 4) / 24 = 3 rows, so
    // the loop stops after 3 even if the table claims 5.
    for (DWORD i = 0; i < table->dwNumEntries && i < fits; ++i) {
        const MIB_IPNETROW& row = table->table[i];
        // The row keeps the address in network byte order, just as in_addr does, so no swap is
        // needed.
        in_addr a{row.dwAddr};
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &a, text, sizeof text);
        if (sameText(to_utf16(text), sender))
            return hexOf(row.bPhysAddr, std::min<size_t>(row.dwPhysAddrLen, MAXLEN_PHYSADDR));
    }
    return {};
}

}  // namespace

// Looks the functions up at run time, so a system without GetIpNetTable2 can still start the
// program; a missing export gives a null pointer. The library stays loaded because the returned
// pointers are valid only that long.
NeighbourFunctions BindNeighbourFunctions()
{
    NeighbourFunctions f;
    HMODULE module = LoadLibraryW(u"iphlpapi.dll");
    if (!module) return f;
    f.getIpNetTable2 = reinterpret_cast<decltype(f.getIpNetTable2)>(GetProcAddress(module, "GetIpNetTable2"));
    f.getIpNetTable = reinterpret_cast<decltype(f.getIpNetTable)>(GetProcAddress(module, "GetIpNetTable"));
    f.freeMibTable = reinterpret_cast<decltype(f.freeMibTable)>(GetProcAddress(module, "FreeMibTable"));
    return f;
}

void LookUpMacAddress(bool ipv6, NetPrinterInfo& record, const NeighbourFunctions& functions)
{
    log(ipv6 ? "Get Mac Address Begin(ipv6)." : "Get Mac Address Begin(ipv4).");
    std::u16string mac;
    // The choice depends on which functions exist, not on success: a failed GetIpNetTable2 search
    // is not repeated with the older call, which covers IPv4 only.
    if (functions.getIpNetTable2) {
        mac = fromTable2(ipv6, record.address, functions);
    } else if (!ipv6 && functions.getIpNetTable) {
        mac = fromTable(record.address, functions);
    } else {
        log(ipv6 ? "g_pGetIpNetTable2Handle is NULL.can not get mac address for ipv6 address."
                 : "g_pGetIpNetTable2Handle and g_pGetIpNetTableHandle are NULL.can not get mac adress for ipv4.");
    }
    // Twelve zeros mean a row without a usable address and count as not found.
    if (!mac.empty() && mac != u"000000000000") {
        record.mac = mac;
        log(ipv6 ? "Get Mac Address Success(ipv6)." : "Get Mac Address Success(ipv4).");
    }
    // An address already in the record survives a failed lookup; "none" is written only if there
    // was nothing before.
    if (record.mac.empty()) record.mac = u"none";
}

}  // namespace ps::setup
