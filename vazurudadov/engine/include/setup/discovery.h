// Network printer discovery: the request bytes, the settings that say where they go, the reply
// parser and tests, the model match, and the IPv4 and IPv6 searches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "setup/net_printer_info.h"

namespace ps::setup {

// Where discovery sends: the PRINTSUITE_NET keys (ps::net::netSetting) bcast4, group6, snmp-port,
// slp-port and community. Tests point them at loopback peers.
struct NetSettings {
    std::string bcast4 = "255.255.255.255";
    std::string group6 = "ff02::116";
    uint16_t snmpPort = 161;
    uint16_t slpPort = 427;
    std::string community = "public";  // at most 64 characters; a longer setting is cut
};
NetSettings netSettings();

// SNMPv1 GetRequest of 1.3.6.1.2.1.1.<arc>.0, request-id 0: 40 bytes with the community "public".
inline constexpr BYTE kSysDescr = 1, kSysObjectId = 2, kSysName = 5;
std::vector<BYTE> snmpGetRequest(BYTE arc, std::string_view community = "public");
// The 56-byte SLPv2 attribute request for "service:printer:raw-tcp" in scope "DEFAULT".
const std::vector<BYTE>& slpAttributeRequest();

// Model, printer name and MAC from an SLP reply's attribute text (searched by length, zero bytes and
// all); always 1, with `seen` set.
int ParseDiscoveryReply(NetPrinterInfo& info, const BYTE* reply, size_t length);
// The bytes after the first occurrence of the marker, up to the terminator within the 32 bytes that
// follow; empty without marker or terminator. Returns the field's length.
size_t ExtractReplyField(std::string& field, std::string_view marker, const BYTE* reply, size_t length, char terminator);
// The same on a zero-terminated text with ")" as terminator, at most 255 characters.
void ExtractReplyText(const char* reply, std::string_view marker, std::string& text);
// The first capture group of the pattern's first match in the bytes (ECMAScript grammar).
bool RegexFirstGroup(std::string_view pattern, const BYTE* reply, size_t length, std::string& group);
// The discovery patterns, compiled once; a test checks that they all compile.
const std::vector<std::string_view>& discoveryPatterns();

// A sysObjectID GetResponse in the two-byte length form carrying the maker's object identifier.
int IsMakerSnmpReply(const BYTE* reply, size_t length);
// A sysObjectID GetResponse in the short length form (community "public"), whatever its value.
int IsSnmpSysObjectIdReply(const BYTE* reply, size_t length);

// The reply's model against the network model text T and the model key K: K when it equals T, K'
// when it equals T' (letter case ignored), nothing otherwise.
std::optional<std::u16string> matchNetModel(std::u16string_view replyModel, std::u16string_view netModel,
                                            std::u16string_view modelKey);

// The local IPv4 addresses of the first 8 rows of the address table, without 127.0.0.1.
int GetLocalIPv4Addresses(std::vector<std::string>& addresses);
// Mode "1": SNMP, anything else SLP. Blocks several seconds.
void SearchNetPrinterIPv4(std::u16string_view modelKey, std::vector<NetPrinterInfo>& found, std::u16string_view mode);
void SearchNetPrinterIPv6(std::vector<NetPrinterInfo>& found, std::u16string_view modelKey);

}  // namespace ps::setup
