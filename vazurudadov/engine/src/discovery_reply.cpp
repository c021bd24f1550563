// The discovery request bytes, the settings, the SLP reply parser, the SNMP reply tests and the
// model match.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <unordered_map>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/text.h"
#include "setup/discovery.h"
#include "net/winsock.h"
#include "setup/maker_ids.h"

namespace ps::setup {

namespace {

// The patterns of the reply's attribute text. The set "[\w- ]" of the original form is written
// "[\w \-]": the standard library's grammar takes "w- " for a range and throws.
constexpr std::string_view kModelPattern = "MDL:([\\w \\-]+)[;)]";
// The match needs a closing ";" or ")" after the text, so a value cut off by the end of the reply
// is not taken.
constexpr std::string_view kNamePattern = "printer-name=([\\w \\-]+)[;)]";
// Dots and colons are allowed, which lets both IPv4 and IPv6 addresses through.
constexpr std::string_view kAddressPattern = "x-ip-addr=([\\w.:]+)[;)]";
constexpr std::string_view kMacPattern = "x-mac-addr=([\\w \\-]+)[;)]";

// Each pattern compiled once for the process.
const std::regex& compiled(std::string_view pattern)
{
    // Built on first use, and by one thread even if several arrive together. The keys are views of
    // the constants above, so they stay valid for the whole process.
    static const auto* table = [] {
        auto* map = new std::unordered_map<std::string_view, std::regex>;
        for (auto p : {kModelPattern, kNamePattern, kAddressPattern, kMacPattern}) map->emplace(p, std::regex(p.begin(), p.end()));
        return map;
    }();
    if (auto it = table->find(pattern); it != table->end()) return it->second;
    // A pattern outside the table is compiled anew on each call. The returned reference holds
    // until the same thread asks for another such pattern.
    thread_local std::regex other;
    other = std::regex(pattern.begin(), pattern.end());
    return other;
}

// Each byte becomes the character of the same value. The step through BYTE matters where char is
// signed: 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string widened(const std::string& text, size_t maxChars)
{
    std::u16string out;
    for (size_t i = 0; i < text.size() && out.size() < maxChars; ++i) out += static_cast<char16_t>(static_cast<BYTE>(text[i]));
    return out;
}

// One byte holds a length in this form only up to 127, so callers must stay below 128.
void appendLength(std::vector<BYTE>& out, size_t length) { out.push_back(static_cast<BYTE>(length)); }

// First differing "-" or blank swapped (T'), or every one of them within the first 200 characters (K').
std::u16string swapFirst(std::u16string_view text)
{
    std::u16string out(text);
    size_t at = out.find_first_of(u"- ");
    // "A-1 B" becomes "A 1 B"; a text with neither character comes back unchanged.
    if (at != std::u16string::npos) out[at] = out[at] == u'-' ? u' ' : u'-';
    return out;
}

// "A-1 B" becomes "A 1-B". Characters from the 201st on are kept as they are.
std::u16string swapAll(std::u16string_view text)
{
    std::u16string out(text);
    for (size_t i = 0; i < out.size() && i < 200; ++i) {
        if (out[i] == u' ') out[i] = u'-';
        else if (out[i] == u'-') out[i] = u' ';
    }
    return out;
}

// The bounds are tested before the bytes, so a reply too short for the comparison gives false and
// is not read past its end.
bool bytesAt(const BYTE* reply, size_t length, size_t offset, std::initializer_list<BYTE> expected)
{
    return offset + expected.size() <= length && std::equal(expected.begin(), expected.end(), reply + offset);
}

bool textAt(const BYTE* reply, size_t length, size_t offset, std::string_view text)
{
    return offset + text.size() <= length && std::memcmp(reply + offset, text.data(), text.size()) == 0;
}

}  // namespace

NetSettings netSettings()
{
    NetSettings settings;
    settings.bcast4 = ps::net::netSetting("bcast4", settings.bcast4);
    settings.group6 = ps::net::netSetting("group6", settings.group6);
    settings.snmpPort = ps::net::netPort("snmp-port", settings.snmpPort);
    settings.slpPort = ps::net::netPort("slp-port", settings.slpPort);
    // The same limit as in snmpGetRequest, so the community kept here is the one that is sent.
    settings.community = ps::net::netSetting("community", settings.community).substr(0, 64);
    return settings;
}

std::vector<BYTE> snmpGetRequest(BYTE arc, std::string_view community)
{
    community = community.substr(0, 64);  // every length below stays in the one-byte form
    std::vector<BYTE> out = {0x30};
    // 32 is what follows this byte apart from the community: 5 bytes before it and 27 after it.
    // "public" gives 38, and the longest community gives 96, still under 128.
    appendLength(out, 32 + community.size());
    out.insert(out.end(), {0x02, 0x01, 0x00, 0x04});
    appendLength(out, community.size());
    out.insert(out.end(), community.begin(), community.end());
    // The inner lengths are constants that count the bytes after them: 0x19 is 25, 0x0E is 14 and
    // 0x0C is 12. Adding or removing a byte here means changing each length around it, and the 32
    // above.
    out.insert(out.end(), {0xA0, 0x19, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C,
                           0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, arc, 0x00, 0x05, 0x00});
    return out;
}

// The lengths are written by hand and must follow the texts: 0x17 is the 23 characters of the URL,
// 0x07 those of the scope, and 0x38 the whole 56 bytes, that is 20 + 23 + 2 + 7 + 4.
const std::vector<BYTE>& slpAttributeRequest()
{
    static const std::vector<BYTE> request = [] {
        std::vector<BYTE> out = {0x02, 0x06, 0x00, 0x00, 0x38, 0x20, 0x00, 0x00, 0x00, 0x00, 0x31, 0xCC,
                                 0x00, 0x02, 'e',  'n',  0x00, 0x00, 0x00, 0x17};
        std::string_view url = "service:printer:raw-tcp", scope = "DEFAULT";
        out.insert(out.end(), url.begin(), url.end());
        out.insert(out.end(), {0x00, 0x07});
        out.insert(out.end(), scope.begin(), scope.end());
        out.insert(out.end(), {0x00, 0x00, 0x00, 0x00});
        return out;
    }();
    return request;
}

const std::vector<std::string_view>& discoveryPatterns()
{
    static const std::vector<std::string_view> patterns = {kModelPattern, kNamePattern, kAddressPattern, kMacPattern};
    return patterns;
}

// The group is cleared first, so it is empty after a failure; ParseDiscoveryReply relies on this
// when it uses one string for all its fields. The search is bounded by the length, so the reply
// needs no NUL.
bool RegexFirstGroup(std::string_view pattern, const BYTE* reply, size_t length, std::string& group)
{
    group.clear();
    if (!reply) return false;
    const char* begin = reinterpret_cast<const char*>(reply);
    std::cmatch match;
    // A pattern without a group gives a match of size 1 and counts as a failure.
    if (!std::regex_search(begin, begin + length, match, compiled(pattern)) || match.size() < 2) return false;
    group = match[1].str();
    return true;
}

// Fields the reply lacks become empty, replacing what the record held. The result is 1 and seen is
// set even if no pattern matched: they tell that a reply was handled, not that it named a model.
int ParseDiscoveryReply(NetPrinterInfo& info, const BYTE* reply, size_t length)
{
    std::string group;
    RegexFirstGroup(kModelPattern, reply, length, group);
    info.model = widened(group, 255);
    RegexFirstGroup(kNamePattern, reply, length, group);
    info.printerName = widened(group, 255);
    // The address is only logged; the record does not get it from here.
    if (RegexFirstGroup(kAddressPattern, reply, length, group)) OutputDebugStringA(group.c_str());
    RegexFirstGroup(kMacPattern, reply, length, group);
    info.mac = widened(group, 19);
    info.seen = 1;
    return 1;
}

size_t ExtractReplyField(std::string& field, std::string_view marker, const BYTE* reply, size_t length, char terminator)
{
    field.clear();
    if (!reply || marker.empty() || marker.size() > length) return 0;
    const BYTE* end = reply + length;
    const BYTE* at = std::search(reply, end, marker.begin(), marker.end());
    if (at == end) return 0;
    const BYTE* from = at + marker.size();
    // The terminator must be among the 32 bytes after the marker, so a field has at most 31.
    const BYTE* limit = from + std::min<size_t>(32, static_cast<size_t>(end - from));
    const BYTE* stop = std::find(from, limit, static_cast<BYTE>(terminator));
    if (stop == limit) return 0;
    field.assign(reinterpret_cast<const char*>(from), static_cast<size_t>(stop - from));
    // A marker followed at once by the terminator also gives 0, the same as no marker.
    return field.size();
}

// Unlike ExtractReplyField, this needs a NUL-terminated reply and stops at ")" alone: for the
// marker "MDL:", the reply "MDL:A;CLS:B)" gives "A;CLS:B". The ")" may be any distance away, but
// 255 characters are kept.
void ExtractReplyText(const char* reply, std::string_view marker, std::string& text)
{
    text.clear();
    if (!reply || marker.empty()) return;
    std::string_view whole(reply);
    size_t at = whole.find(marker);
    if (at == std::string_view::npos) return;
    std::string_view rest = whole.substr(at + marker.size());
    size_t stop = rest.find(')');
    if (stop == std::string_view::npos) return;
    text = std::string(rest.substr(0, std::min<size_t>(stop, 255)));
}

int IsMakerSnmpReply(const BYTE* reply, size_t length)
{
    // The last comparison below has no bounds test of its own, so this one has to cover it.
    if (!reply || length < 48 + kMakerObjectId.size()) return 0;
    return bytesAt(reply, length, 0, {0x30, 0x82}) && textAt(reply, length, 9, "public") &&
           bytesAt(reply, length, 15, {0xA2, 0x82}) && bytesAt(reply, length, 28, {0x30, 0x82}) &&
           bytesAt(reply, length, 33, {0x82}) &&
           bytesAt(reply, length, 36, {0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00}) &&
           bytesAt(reply, length, 46, {0x06}) && std::equal(kMakerObjectId.begin(), kMakerObjectId.end(), reply + 48);
}

// The community stands at offset 7 here and at 9 in IsMakerSnmpReply, because the outer length
// takes one byte instead of three. Offsets are fixed, so a reply with other field lengths gives 0.
// The minimum of 38 is the end of the last comparison, 28 + 10.
int IsSnmpSysObjectIdReply(const BYTE* reply, size_t length)
{
    if (!reply || length < 38) return 0;
    return textAt(reply, length, 7, "public") &&
           bytesAt(reply, length, 28, {0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x00});
}

std::optional<std::u16string> matchNetModel(std::u16string_view replyModel, std::u16string_view netModel,
                                            std::u16string_view modelKey)
{
    if (equalNoCase(replyModel, netModel)) return std::u16string(modelKey);
    // Only the first separator of the model is swapped for the test, but all of them in the key
    // returned. With "M-100 W" as both model and key, the reply "M 100 W" matches and gives "M
    // 100-W".
    if (equalNoCase(replyModel, swapFirst(netModel))) return swapAll(modelKey);
    return std::nullopt;
}

}  // namespace ps::setup
