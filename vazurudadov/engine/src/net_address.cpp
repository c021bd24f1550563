// IPv6 text and formatting, the maker's MAC prefixes and the found-list rule.
#include "setup/net_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "base/debug.h"
#include "base/text.h"
#include "setup/maker_ids.h"

namespace ps::setup {

namespace {

// The four anchored families, compiled once, in the order they are tried.
struct Ipv6Patterns {
    // None of these patterns fully bounds the number of groups, so they are only meaningful
    // together with the colon limits in IsIPv6AddressText.
    std::regex groupsOrEdge, inner, v4TailShort, v4Tail;
    Ipv6Patterns()
    {
        // Accepts 0 to 255 in three ranges, and leading zeros up to three digits, so 007 passes
        // while 256 does not.
        const std::string d = "(([0-1]?\\d{1,2})|(2[0-4]\\d)|(25[0-5]))";
        const std::string v4 = d + "(\\." + d + "){3}";
        const std::string h = "[0-9A-Fa-f]{1,4}";
        // Matches either eight full groups, or a double colon at the very start or the very end of
        // the text.
        groupsOrEdge = std::regex("^((" + h + "(:" + h + "){7})|(:(:" + h + "){1,6})|((" + h + ":){1,7}:))$");
        // Matches a double colon between groups: 1::2 splits into "1:" and ":2". The two counts
        // are independent, so the pattern alone would accept up to twelve groups.
        inner = std::regex("^(" + h + ":){1,6}(:" + h + "){1,6}$");
        v4TailShort = std::regex("^((" + h + "(:" + h + "){5})|(:(:" + h + "){0,5})):" + v4 + "$");
        v4Tail = std::regex("^(" + h + ":){1,6}(:" + h + "){0,5}:" + v4 + "$");
    }
};

const Ipv6Patterns& ipv6Patterns()
{
    // Building the expressions is costly, so it happens on the first call only; initialising a
    // function-local static is thread-safe.
    static const Ipv6Patterns patterns;
    return patterns;
}

}  // namespace

bool IsIPv6AddressText(std::u16string_view text)
{
    if (text.empty()) return false;
    std::string narrow;
    size_t colons = 0;
    for (char16_t c : text) {
        // Restricting the text to these ASCII characters first is what makes the narrowing cast
        // below lossless.
        if (std::u16string_view(u"0123456789abcdefABCDEF:.").find(c) == std::u16string_view::npos) return false;
        colons += c == u':';
        narrow += static_cast<char>(c);
    }
    // Eight colons are the maximum because seven groups followed by a double colon, as in
    // 1:2:3:4:5:6:7::, use exactly that many.
    if (colons > 8) return false;
    const auto& p = ipv6Patterns();
    if (std::regex_match(narrow, p.groupsOrEdge)) return true;
    // In this form the colon count equals the group count, so the limit of seven leaves at least
    // one group for the double colon to cover.
    if (colons <= 7 && std::regex_match(narrow, p.inner)) return true;
    if (colons <= 6 && std::regex_match(narrow, p.v4TailShort)) return true;
    return std::regex_match(narrow, p.v4Tail);
}

bool isIpv4AddressText(std::u16string_view text)
{
    // The longest dotted quad has 15 characters, four groups of three digits and three dots, so
    // longer text is rejected before conversion.
    if (text.size() > 15) return false;
    std::string narrow = to_utf8(text);
    in_addr address{};
    return inet_pton(AF_INET, narrow.c_str(), &address) == 1;
}

std::string FormatIPv6Address(const std::array<BYTE, 16>& address)
{
    unsigned groups[8];
    // Each group is two bytes, high byte first: 0x12 and 0x34 give 0x1234.
    for (int i = 0; i < 8; ++i) groups[i] = (address[2 * i] << 8) | address[2 * i + 1];
    int bestStart = -1, bestLength = 0;
    for (int i = 0; i < 8;) {
        if (groups[i]) {
            ++i;
            continue;
        }
        int start = i;
        while (i < 8 && !groups[i]) ++i;
        // The strict comparison keeps the earliest of equally long zero runs. Groups
        // 1,0,0,2,0,0,0,3 choose start 4 and length 3, giving 1:0:0:2::3.
        if (i - start > bestLength) bestStart = start, bestLength = i - start;
    }
    std::string text;
    char group[8];
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            text += "::";
            // The loop's own increment supplies the last step past the run. If all eight groups
            // are zero, the text is just the double colon.
            i += bestLength - 1;
            continue;
        }
        // No separator is added after the double colon, which already ends in one.
        if (!text.empty() && text.back() != ':') text += ':';
        std::snprintf(group, sizeof group, "%x", groups[i]);
        text += group;
    }
    return text;
}

bool IsMakerMacAddress(std::u16string_view mac)
{
    std::u16string shown(mac);
    OutputDebugStringW(shown.c_str());
    bool maker = false;
    if (mac.size() >= 6) {
        std::u16string prefix(mac.substr(0, 6));
        for (std::u16string_view oui : kMakerOuis) {
            std::u16string lower(oui);
            for (auto& c : lower) c = (c >= u'A' && c <= u'Z') ? c + 32 : c;
            // The prefix must match entirely as listed or entirely in lower case; a mixture of the
            // two does not match.
            maker |= prefix == oui || prefix == lower;
        }
    }
    OutputDebugStringA(maker ? "bRet=TRUE" : "bRet=FALSE");
    return maker;
}

bool CheckIPReachable(const NetPrinterInfo& candidate, std::vector<NetPrinterInfo>& found)
{
    ReachabilityProbe machine;
    return CheckIPReachable(candidate, found, machine);
}

bool CheckIPReachable(const NetPrinterInfo& candidate, std::vector<NetPrinterInfo>& found, ReachabilityProbe& probe)
{
    // Later checks can only turn this to false. A candidate already in the list still goes through
    // them, so the list can change even when the result is false.
    bool result = true;
    for (auto& entry : found) {
        if (entry.address == candidate.address) {
            entry.seen = 1;
            OutputDebugStringA("This IP address is in the Vec_IPInfo.");
            result = false;
            break;
        }
    }
    bool candidateV6 = IsIPv6AddressText(candidate.address);
    for (auto entry = found.begin(); entry != found.end(); ++entry) {
        if (entry->printerName != candidate.printerName) continue;
        bool entryV6 = IsIPv6AddressText(entry->address);
        if (candidateV6 && !entryV6) {
            OutputDebugStringA("This IP address is IPv6, but Address with same hostname in the Vec_IPInfo is IPv4.");
            result = false;
            break;
        }
        if (!candidateV6 && entryV6) {
            OutputDebugStringA("This IP address is IPv4, old IP address is IPv6.");
            // An IPv4 candidate displaces the IPv6 entry of the same printer name. The erase
            // invalidates the iterator, so the loop must end here.
            found.erase(entry);
            break;
        }
    }
    constexpr std::u16string_view kLinkLocal = u"169.254";
    std::string local;
    // When the flags call returns true, local stays empty, which also disables the second
    // link-local check below.
    if (!probe.firstAdapterFlags()) {
        local = probe.localAddress();
        // The ping comes last so that it is sent only when the prefixes call for it. This check
        // and the next need opposite local prefixes, so at most one ping is sent.
        if (!local.starts_with("169.254") && candidate.address.starts_with(kLinkLocal) && !probe.ping(candidate.address)) {
            OutputDebugStringA("This target IP address is begin with '169.254' and can't ping success.");
            result = false;
        }
    }
    if (!candidateV6 && local.starts_with("169.254") && !probe.ping(candidate.address)) {
        OutputDebugStringA("The Local IP address is begin with '169.254' and can't ping target success.");
        result = false;
    }
    return result;
}

}  // namespace ps::setup
