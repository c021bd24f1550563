// The network search: the two request packets, the reply rules, the local addresses and the IPv4 and
// IPv6 searches.
#include "discovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "debug_print.h"
#include "iphlp/iphlpapi.h"
#include "iphlp/resolver.h"
#include "net/winsock.h"
#include "switches.h"

namespace scanlink::discovery {
namespace {

// Appends bytes at a position of a fixed-size packet.
template <size_t N>
struct PacketWriter {
    // N has to equal the number of bytes appended: fewer leave zeros at the end, and more would
    // run past the array.
    std::array<uint8_t, N> bytes{};
    size_t at = 0;
    // The comma stores the byte first and then yields the writer itself, which is what lets the
    // calls be chained.
    constexpr PacketWriter& u8(uint8_t v) { return bytes[at++] = v, *this; }
    // Wider numbers go out high byte first, as network protocols expect: 0x31CC becomes 31 CC, and
    // the 24-bit 56 becomes 00 00 38.
    constexpr PacketWriter& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    constexpr PacketWriter& u24(uint32_t v) { return u8(uint8_t(v >> 16)).u16(uint16_t(v)); }
    constexpr PacketWriter& text(std::string_view s)
    {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    // A DNS name part is a length byte followed by its text: "_udp" becomes 4 and then the four
    // characters.
    constexpr PacketWriter& label(std::string_view s) { return u8(static_cast<uint8_t>(s.size())).text(s); }
};

// The number before each text is its length, and the 56 in the header is that of the whole packet.
// The sum is 12 for the header, 4 for the language, 2 for the empty list, 25 for the service type,
// 9 for the scope and 4 for the two empty fields. A changed text needs its own length, the
// header's 56 and the array sizes changed with it.
constexpr std::array<uint8_t, 56> slpAttrRequest()
{
    PacketWriter<56> p;
    p.u8(2).u8(6).u24(56).u16(0x2000).u24(0).u16(0x31CC);  // version, AttrRqst, length, R flag, XID
    p.u16(2).text("en").u16(0);                              // language tag, empty PRList
    p.u16(23).text("service:printer:raw-tcp");
    p.u16(7).text("DEFAULT");
    p.u16(0).u16(0);  // all attributes, no SPI
    return p.bytes;
}

constexpr std::array<uint8_t, 71> mdnsQuery()
{
    PacketWriter<71> p;
    // The header is six 16-bit fields, all zero but the question count of 2. With 12 bytes here
    // and questions of 29 and 30 bytes, the packet comes to 71.
    p.u16(0).u16(0).u16(2).u16(0).u16(0).u16(0);
    p.label("_host-config").label("_udp").label("local").u8(0).u16(33).u16(1);  // SRV, IN
    p.label("_network-scan").label("_tcp").label("local").u8(0).u16(33).u16(1);
    return p.bytes;
}

// The pauses add up to 3 seconds for each socket before listening starts. Replies that arrive in
// the meantime wait in the socket's buffer.
constexpr uint32_t kSendPausesMs[] = {1000, 500, 1000, 500};  // before each of the four sends
constexpr DWORD kListenMs = 5000;

std::string upper(std::string_view text)
{
    std::string out(text);
    // toupper is undefined for negative values, which a plain char can hold for bytes above 127;
    // hence the cast to unsigned char.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

template <size_t N>
void copyText(char16_t (&to)[N], std::u16string_view text)
{
    // Text longer than the field is cut to N - 1 units, so the terminator fits in every case.
    const size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), n, to);
    to[n] = 0;
}

NetDeviceRecord record(const std::u16string& wanted, const std::string& address)
{
    // The braces zero the whole record, so fields not filled here hold no stray values. The name
    // stored is the one searched for, not the one the device reported.
    NetDeviceRecord r{};
    copyText(r.wanted, wanted);
    copyText(r.address, ps::to_utf16(address));
    return r;
}

std::string dotted(const sockaddr_in& in)
{
    // The address is held in network order, so its bytes in memory are already in the order they
    // are written. The longest result is 15 characters, which with the terminator fills the
    // buffer.
    const auto* b = reinterpret_cast<const uint8_t*>(&in.sin_addr.s_addr);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return text;
}

// The four sends with their pauses: a device may miss one.
template <class Send>
void sendFourTimes(Send send)
{
    for (uint32_t pause : kSendPausesMs) {
        Sleep(pause);
        send();
    }
}

}  // namespace

const std::array<uint8_t, 56> kSlpAttrRequest = slpAttrRequest();
const std::array<uint8_t, 71> kMdnsQuery = mdnsQuery();

// Takes the text between the first "MDL:" and the next semicolon: "MFG:X;MDL:ABC 100;" gives "ABC
// 100". A missing key, a missing semicolon or an empty name gives no result, and a name is cut at
// 1023 bytes.
std::optional<std::string> modelName(std::string_view reply)
{
    const size_t mdl = reply.find("MDL:");
    if (mdl == std::string_view::npos) return std::nullopt;
    const size_t end = reply.find(';', mdl + 4);
    if (end == std::string_view::npos || end == mdl + 4) return std::nullopt;
    return std::string(reply.substr(mdl + 4, std::min<size_t>(end - mdl - 4, 1023)));
}

// The wanted name must contain the device's name, with case ignored. Wanted "ABC 100 Series"
// matches a reply naming "abc 100", but wanted "ABC" does not.
bool modelMatches(std::string_view reply, std::string_view wanted)
{
    auto name = modelName(reply);
    return name && upper(wanted).find(upper(*name)) != std::string::npos;
}

// Here the test runs the other way round from modelMatches: the reply's text must contain the
// wanted name, and case counts. The text runs from kTextFrom to the first zero byte, or to the end
// of the reply if there is none.
bool platformLMatches(std::string_view reply, std::string_view wanted)
{
    if (reply.size() <= kTextFrom) return false;
    std::string_view text = reply.substr(kTextFrom);
    text = text.substr(0, text.find('\0'));
    return text.find(wanted) != std::string_view::npos;
}

std::optional<std::string> xIpAddress(std::string_view reply)
{
    static constexpr std::string_view kKey = "x-ip-addr=";
    const size_t key = reply.find(kKey);
    if (key == std::string_view::npos) return std::nullopt;
    const std::string_view after = reply.substr(key + kKey.size(), kAddressWindow);
    const size_t close = after.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    // Any host on the link may answer: only an IPv4 address is taken as one.
    std::string text(after.substr(0, close));
    in_addr parsed{};
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1) return std::nullopt;
    return text;
}

std::vector<std::string> localAddresses()
{
    std::vector<std::string> out;
    ULONG size = 0;
    // The first call passes no buffer and is expected to fail, setting size to the bytes needed.
    // Any other result leaves no size to go by, and the list stays empty.
    if (GetIpAddrTable(nullptr, &size, TRUE) != ERROR_INSUFFICIENT_BUFFER) return out;
    std::vector<uint8_t> buffer(size);
    auto* table = reinterpret_cast<PMIB_IPADDRTABLE>(buffer.data());
    if (GetIpAddrTable(table, &size, TRUE) != 0) return out;
    // The limit of 8 counts table rows before loopback is dropped, so with loopback among them at
    // most seven addresses come out.
    for (DWORD i = 0; i < std::min<DWORD>(table->dwNumEntries, 8); ++i) {
        sockaddr_in in{};
        in.sin_addr.s_addr = table->table[i].dwAddr;
        std::string text = dotted(in);
        if (text != "127.0.0.1") out.push_back(text);
    }
    return out;
}

// Searches from one local address after another: a socket is bound, the request broadcast four
// times, and replies are read until a receive brings nothing. The platform flag picks the port,
// the packet and the matching rule together, so a change to one has to keep the other two in step.
// Earlier contents of found are discarded.
void SearchNetMFP(const std::u16string& wanted, std::vector<NetDeviceRecord>& found)
{
    found.clear();
    WSADATA data{};
    WSAStartup(0x0202, &data);
    const std::vector<std::string> addresses = localAddresses();
    if (addresses.empty()) WSACleanup();
    const std::string wantedText = utf8(wanted);
    DebugPrintA("SearchNetMFP: begin to match printers. pMacthDeviceName = %s", wantedText.substr(0, 255).c_str());
    DebugPrintA("SearchNetMFP: the  if_count= %d", static_cast<int>(addresses.size()));

    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(g_bIsPlatformL ? ps::net::netPort("mdns-port", 5353) : ps::net::netPort("slp-port", 427));
    const std::string broadcast = ps::net::netSetting("bcast4", "255.255.255.255");
    if (::inet_pton(AF_INET, broadcast.c_str(), &destination.sin_addr) != 1)
        DebugPrintA("SearchNetMFP: bcast4 \"%s\" is no IPv4 address", broadcast.c_str());
    std::vector<char> reply(kReplyMax);
    for (const std::string& local : addresses) {
        SOCKET s = ps::net::socketOf(AF_INET, SOCK_DGRAM, 0);
        if (s == INVALID_SOCKET) continue;
        // Sockets refuse to send to a broadcast address unless this option is set.
        int on = 1;
        ::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // The port stays 0, so the system picks a free one, and devices answer to it. Binding to
        // the local address makes it the source of the requests.
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        ::inet_pton(AF_INET, local.c_str(), &bound.sin_addr);
        if (::bind(static_cast<int>(s), reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0)
            DebugPrintA("SearchNetMFP: bind %s failed", local.c_str());
        sendFourTimes([&] {
            if (g_bIsPlatformL) {
                DebugPrintA("sendto requestCmd_L %d", static_cast<int>(kMdnsQuery.size()));
                ps::net::sendTo(s, kMdnsQuery.data(), static_cast<int>(kMdnsQuery.size()), 0,
                                reinterpret_cast<sockaddr*>(&destination), sizeof destination);
            } else {
                ps::net::sendTo(s, kSlpAttrRequest.data(), static_cast<int>(kSlpAttrRequest.size()), 0,
                                reinterpret_cast<sockaddr*>(&destination), sizeof destination);
            }
        });
        if (!ps::net::setTimeouts(s, kListenMs, 0)) {
            closesocket(s);
            DebugPrintA("closesocket(fdSocket)");
            continue;
        }
        // Every reply is read, not just the first match, because several devices may fit the
        // wanted name. Any receive result of zero or less ends the loop for this address.
        for (;;) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            int n = ps::net::recvFrom(s, reply.data(), static_cast<int>(reply.size()), 0,
                                      reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (n <= 0) break;
            const std::string_view bytes(reply.data(), static_cast<size_t>(n));
            DebugPrintA("nRecv = %d", n);
            if (bytes.size() > kTextFrom) {
                std::string_view text = bytes.substr(kTextFrom);
                DebugPrintA("%s", std::string(text.substr(0, text.find('\0'))).c_str());
            }
            const std::string address = from.sin_family == AF_INET ? dotted(from) : std::string();
            const bool matched = g_bIsPlatformL ? platformLMatches(bytes, wantedText) : modelMatches(bytes, wantedText);
            // This name serves the log only; the record keeps the wanted name and the sender's
            // address.
            const std::string name = g_bIsPlatformL ? wantedText : modelName(bytes).value_or("");
            DebugPrintA("SearchNetMFP: atchIP = %s, atchPrintName = %s", address.c_str(), name.c_str());
            if (!matched || address.empty()) continue;
            DebugPrintA("SearchNetMFP: A device Found! atchPrintName = %s, pMacthDeviceName = %s", name.c_str(),
                        wantedText.c_str());
            found.push_back(record(wanted, address));
        }
        DebugPrintA("ierr = %d, fdSocket = %d, ", WSAGetLastError(), static_cast<int>(s));
        Sleep(1);
        closesocket(s);
    }
    // The IPv6 search is a fallback, run only when no local address brought a match, including
    // when there were no local addresses at all.
    if (found.empty()) SearchNetByIPV6(wanted, found);
    // One record per address: the earliest stays.
    std::vector<NetDeviceRecord> unique;
    // A device may answer each of the four requests, and may be reached from more than one local
    // address, so repeats are normal. The views compare the text up to its terminator; comparing
    // the arrays directly would compare pointers.
    for (const auto& r : found)
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const NetDeviceRecord& u) { return std::u16string_view(u.address) == std::u16string_view(r.address); }))
            unique.push_back(r);
    found = std::move(unique);
}

// Multicasts the SLP request whatever the platform flag says, and appends to found without
// clearing it. The record's address comes from the reply's text and is IPv4, although the exchange
// itself runs over IPv6.
void SearchNetByIPV6(const std::u16string& wanted, std::vector<NetDeviceRecord>& found)
{
    WSADATA data{};
    WSAStartup(0x0202, &data);
    const std::string wantedText = utf8(wanted);
    DebugPrintA("SearchNetByIPV6: begin to match printers. pMacthDeviceName = %s", wantedText.substr(0, 255).c_str());
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    // Both flags restrict getaddrinfo to numeric text, so no name lookup can delay the search. A
    // group given as a host name fails here.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    const std::string group = ps::net::netSetting("group6", "FF02::116");
    const std::string port = std::to_string(ps::net::netPort("slp-port", 427));
    addrinfo* result = nullptr;
    if (int e = ::getaddrinfo(group.c_str(), port.c_str(), &hints, &result); e != 0 || !result) {
        DebugPrintA("SearchNetByIPV6: Failed to getaddrinfo. WSAGetLastError = %d", e);
        return;
    }
    sockaddr_storage destination{};
    const socklen_t destinationSize = std::min<socklen_t>(result->ai_addrlen, sizeof destination);
    // The address is copied out so that the result list can be freed before the sends, which take
    // 3 seconds with their pauses.
    std::memcpy(&destination, result->ai_addr, destinationSize);
    ::freeaddrinfo(result);
    SOCKET s = ps::net::socketOf(AF_INET6, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) return;
    sendFourTimes([&] {
        int sent = ps::net::sendTo(s, kSlpAttrRequest.data(), static_cast<int>(kSlpAttrRequest.size()), 0,
                                   reinterpret_cast<sockaddr*>(&destination), destinationSize);
        if (sent == SOCKET_ERROR) DebugPrintA("SearchNetByIPV6: Failed to sendto. WSAGetLastError = %d", WSAGetLastError());
        else DebugPrintA("SearchNetByIPV6: sendto. sent bytes = %d", sent);
    });
    if (!ps::net::setTimeouts(s, kListenMs, 0)) {
        closesocket(s);
        DebugPrintA("SearchNetByIPV6: Failed to setsockopt. WSAGetLastError = %d", WSAGetLastError());
        return;
    }
    std::vector<char> reply(kReplyMaxV6);
    for (;;) {
        // The sender's address is not asked for, as the reply itself must carry the one to record.
        int n = ps::net::recvFrom(s, reply.data(), static_cast<int>(reply.size()), 0, nullptr, nullptr);
        if (n <= 0) break;
        const std::string_view bytes(reply.data(), static_cast<size_t>(n));
        const auto name = modelName(bytes);
        if (!name) continue;
        const auto address = xIpAddress(bytes);
        DebugPrintA("SearchNetByIPV6: atchIP = %s, atchPrintName = %s", address.value_or("").c_str(), name->c_str());
        // A reply counts only if it has both a usable IPv4 address and a matching model name;
        // otherwise listening goes on.
        if (!address || !modelMatches(bytes, wantedText)) continue;
        DebugPrintA("SearchNetByIPV6: A device Found! atchPrintName = %s, pMacthDeviceName = %s", name->c_str(),
                    wantedText.c_str());
        found.push_back(record(wanted, *address));
    }
    // This is logged however the loop ended, so it also appears after a search that found devices.
    DebugPrintA("SearchNetByIPV6: Failed to recvfrom. WSAGetLastError = %d", WSAGetLastError());
    Sleep(1);
    closesocket(s);
}

}  // namespace scanlink::discovery
