// Finding the maker's network scanners: an SLP attribute request broadcast on every local IPv4 address
// (a multicast DNS query for platform L), the same request to the IPv6 SLP group when nothing answers,
// and the replies that name a wanted model. The destinations and ports are PRINTSUITE_NET's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scanlink::discovery {

// One device found: the wanted-model text of the search and the device's dotted IPv4 address, both
// UTF-16 and NUL-terminated.
struct NetDeviceRecord {
    char16_t wanted[1024];
    char16_t address[256];
};
static_assert(sizeof(NetDeviceRecord) == 2560);
static_assert(offsetof(NetDeviceRecord, address) == 2048);

// The SLPv2 attribute request for "service:printer:raw-tcp" in scope "DEFAULT".
extern const std::array<uint8_t, 56> kSlpAttrRequest;
// The multicast DNS query for the SRV records of "_host-config._udp.local" and "_network-scan._tcp.local".
extern const std::array<uint8_t, 71> kMdnsQuery;

inline constexpr size_t kReplyMax = 10240;     // an IPv4 reply
inline constexpr size_t kReplyMaxV6 = 1024;    // an IPv6 reply
inline constexpr size_t kTextFrom = 70;        // platform L: the reply's text starts here
inline constexpr size_t kAddressWindow = 32;   // "x-ip-addr=" is followed by its ")" within this

// The reply's model name: the text between the first "MDL:" and the next ";" (at most 1,023
// characters). nullopt when either is missing or the name is empty.
std::optional<std::string> modelName(std::string_view reply);
// The model-name rule: the name, upper case, occurs in the wanted text, upper case.
bool modelMatches(std::string_view reply, std::string_view wanted);
// The platform-L rule: the reply's text from byte 70 up to its first NUL contains the wanted text,
// letter case counting. A reply of 70 bytes or fewer never matches.
bool platformLMatches(std::string_view reply, std::string_view wanted);
// The text after the first "x-ip-addr=" up to the ")" within 32 bytes, kept only when it is a dotted
// IPv4 address.
std::optional<std::string> xIpAddress(std::string_view reply);

// The first eight addresses of the sorted IPv4 address table as dotted text, 127.0.0.1 dropped.
std::vector<std::string> localAddresses();

// The IPv4 search: fills `found` (emptied first); the IPv6 search follows when nothing matched, and
// a device that answered twice is kept once.
void SearchNetMFP(const std::u16string& wanted, std::vector<NetDeviceRecord>& found);
// The IPv6 search: appends to `found`.
void SearchNetByIPV6(const std::u16string& wanted, std::vector<NetDeviceRecord>& found);

}  // namespace scanlink::discovery
