// The small network checks around discovery: IPv6 text, IPv6 formatting, the local address, the
// first adapter's flags, ping, the maker's MAC prefixes, wireless adapters and the found-list rule.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "setup/net_printer_info.h"

namespace ps::setup {

// A complete IPv6 address in one of the four accepted forms (no zone id, not "::" alone).
bool IsIPv6AddressText(std::u16string_view text);
// Dotted IPv4 text as inet_pton takes it.
bool isIpv4AddressText(std::u16string_view text);
// Lower-case groups, the first longest run of zero groups (a single one too) as "::".
std::string FormatIPv6Address(const std::array<BYTE, 16>& address);

// The first IPv4 address of the local host name; `address` is unchanged when there is none.
void GetLocalIPByHostName(std::string& address);
bool CheckFirstAdapterFlags();
// An ICMP echo reply from the address (our identifier and sequence) within 1,000 ms.
bool PingHost(std::u16string_view address);
bool IsMakerMacAddress(std::u16string_view mac);
bool HasWirelessAdapter();

// What CheckIPReachable asks of the machine; tests give their own answers.
struct ReachabilityProbe {
    virtual ~ReachabilityProbe() = default;
    virtual bool firstAdapterFlags() { return CheckFirstAdapterFlags(); }
    virtual std::string localAddress()
    {
        std::string address;
        GetLocalIPByHostName(address);
        return address;
    }
    virtual bool ping(std::u16string_view address) { return PingHost(address); }
};

// Whether the candidate joins the found list; marks a listed entry of the same address as seen and
// removes an IPv6 entry of the same printer name when the candidate is IPv4.
bool CheckIPReachable(const NetPrinterInfo& candidate, std::vector<NetPrinterInfo>& found);
bool CheckIPReachable(const NetPrinterInfo& candidate, std::vector<NetPrinterInfo>& found, ReachabilityProbe& probe);

}  // namespace ps::setup
