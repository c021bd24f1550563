// The PRINTSUITE_WLAN file read into the machine's wireless interfaces, networks and profiles.
#include <cmath>

#include "base/text.h"
#include "device/device_table.h"
#include "json_value.h"
#include "wlan/wlanapi.h"

namespace ps::wlan {

namespace {

using Kind = JsonValue::Kind;

// Thrown by the readers below and caught in parseMachine, which hands the text to its caller. No
// Fault leaves this file.
struct Fault {
    std::string why;
};

// Fetches a member that has to be there. The result refers into the parsed tree, so it must not
// outlive the root that parseMachine holds. The `where` text is the path to the object, giving
// messages such as interfaces[0].networks[2]: "ssid" missing.
const JsonValue& need(const JsonValue& object, const char* name, Kind kind, const std::string& where)
{
    const JsonValue* value = object.member(name);
    if (!value) throw Fault{where + ": \"" + name + "\" missing"};
    if (value->kind != kind) throw Fault{where + ": \"" + name + "\" has the wrong type"};
    return *value;
}

// Null means the member is absent, which callers take as "keep the default". A member of the wrong
// type is still a fault, so a mistyped entry is reported instead of being ignored.
const JsonValue* optional(const JsonValue& object, const char* name, Kind kind, const std::string& where)
{
    const JsonValue* value = object.member(name);
    if (value && value->kind != kind) throw Fault{where + ": \"" + name + "\" has the wrong type"};
    return value;
}

DWORD number(const JsonValue& value, const std::string& where)
{
    // The range is checked before the cast because converting an out-of-range double to DWORD is
    // undefined. 4294967295 passes, while 4294967296, -1 and 1.5 are refused. NaN slips past both
    // range tests but differs from its own floor, so it is refused too.
    if (value.number < 0 || value.number > 4294967295.0 || std::floor(value.number) != value.number)
        throw Fault{where + ": not a 32-bit unsigned number"};
    return static_cast<DWORD>(value.number);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string ssid(const JsonValue& object, const std::string& where)
{
    const std::string& hex = need(object, "ssid", Kind::String, where).text;
    // Two digits make one byte, so an odd count is refused and 64 digits is the longest accepted
    // text. copySsid in wlanapi.cpp copies without a bound of its own and relies on this limit. An
    // empty text gives an empty SSID.
    if (hex.size() % 2 || hex.size() / 2 > DOT11_SSID_MAX_LENGTH) throw Fault{where + ": \"ssid\" is not 0-32 bytes in hex"};
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) throw Fault{where + ": \"ssid\" is not hex"};
        // "4142" becomes the bytes 65 and 66: 4 * 16 + 1, then 4 * 16 + 2. The string may hold
        // zero bytes, so its size, not a terminator, tells its length.
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

// A name that fits the platform's 256-character fields with their terminating zero.
std::u16string name(const JsonValue& value, const std::string& where)
{
    std::u16string text = to_utf16(value.text);
    // The length is counted in UTF-16 units after conversion, so a character outside the basic
    // plane takes two of the 255. An embedded zero would make readers of the fixed field see a
    // shorter name.
    if (text.size() >= WLAN_MAX_NAME_LENGTH || text.find(u'\0') != std::u16string::npos)
        throw Fault{where + ": longer than 255 characters or holds a zero"};
    return text;
}

// Builds one interface or throws at the first bad member, so a half-filled one never reaches the
// machine. Members with other names are not looked at.
Interface readInterface(const JsonValue& item, const std::string& where)
{
    if (item.kind != Kind::Object) throw Fault{where + ": not an object"};
    Interface out;
    auto guid = device::parseGuid(to_utf16(need(item, "guid", Kind::String, where).text));
    if (!guid) throw Fault{where + ": \"guid\" is not a GUID"};
    out.guid = *guid;
    if (auto* d = optional(item, "description", Kind::String, where)) out.description = name(*d, where + ".description");
    // Only the 32-bit range is checked here, not whether the value is a known state.
    // WlanQueryInterface later needs the connected state as well as a connection object.
    out.state = number(need(item, "state", Kind::Number, where), where + ".state");
    if (auto* list = optional(item, "networks", Kind::Array, where))
        for (size_t i = 0; i < list->items.size(); ++i) {
            std::string at = where + ".networks[" + std::to_string(i) + "]";
            const JsonValue& n = list->items[i];
            if (n.kind != Kind::Object) throw Fault{at + ": not an object"};
            Network network;
            network.ssid = ssid(n, at);
            if (auto* p = optional(n, "profile", Kind::String, at)) network.profile = name(*p, at + ".profile");
            if (auto* c = optional(n, "connected", Kind::Bool, at)) network.connected = c->boolean;
            out.networks.push_back(std::move(network));
        }
    if (auto* list = optional(item, "bss", Kind::Array, where))
        for (size_t i = 0; i < list->items.size(); ++i) {
            std::string at = where + ".bss[" + std::to_string(i) + "]";
            const JsonValue& b = list->items[i];
            if (b.kind != Kind::Object) throw Fault{at + ": not an object"};
            AccessPoint point;
            point.ssid = ssid(b, at);
            point.frequency = number(need(b, "frequency", Kind::Number, at), at + ".frequency");
            out.accessPoints.push_back(std::move(point));
        }
    if (auto* c = optional(item, "connection", Kind::Object, where)) {
        std::string at = where + ".connection";
        Connection connection;
        connection.mode = number(need(*c, "mode", Kind::Number, at), at + ".mode");
        if (auto* p = optional(*c, "profile", Kind::String, at)) connection.profile = name(*p, at + ".profile");
        // ssid() insists on the member, so its presence is tested first to keep it optional for a
        // connection. In networks and bss entries it is required.
        if (c->member("ssid")) connection.ssid = ssid(*c, at);
        out.connection = std::move(connection);
    }
    return out;
}

}  // namespace

std::optional<Machine> parseMachine(std::string_view text, std::string* why)
{
    std::string fault;
    auto root = parseJson(text, &fault);
    if (!root) {
        if (why) *why = fault;
        return std::nullopt;
    }
    // The machine is local to this block, so a fault in any section discards everything read so
    // far and the caller gets nullopt with the reason. The four sections are all optional: an
    // empty object gives an empty machine.
    try {
        if (root->kind != Kind::Object) throw Fault{"the file is not an object"};
        Machine machine;
        if (auto* list = optional(*root, "interfaces", Kind::Array, "file"))
            for (size_t i = 0; i < list->items.size(); ++i)
                machine.interfaces.push_back(readInterface(list->items[i], "interfaces[" + std::to_string(i) + "]"));
        if (auto* profiles = optional(*root, "profiles", Kind::Object, "file"))
            for (size_t i = 0; i < profiles->names.size(); ++i) {
                const std::string& key = profiles->names[i];
                const JsonValue& value = profiles->values[i];
                if (value.kind != Kind::String) throw Fault{"profiles." + key + ": not a text"};
                // Profile names are object keys, plain strings rather than values. Wrapping the
                // key lets name() apply the same length and zero checks; name() reads only the
                // text, so the kind does not matter here.
                JsonValue keyValue;
                keyValue.text = key;
                machine.profiles[name(keyValue, "profiles." + key)] = to_utf16(value.text);
            }
        if (auto* missing = optional(*root, "missing", Kind::Array, "file"))
            for (const auto& item : missing->items) {
                if (item.kind != Kind::String) throw Fault{"missing: not a list of names"};
                machine.missing.push_back(item.text);
            }
        if (auto* failures = optional(*root, "fail", Kind::Object, "file"))
            for (size_t i = 0; i < failures->names.size(); ++i) {
                const std::string& key = failures->names[i];
                const JsonValue& value = failures->values[i];
                if (value.kind != Kind::Number) throw Fault{"fail." + key + ": not a number"};
                // A code of 0 is accepted but has no effect, because forcedFailure also uses 0 for
                // "no entry".
                machine.failures[key] = number(value, "fail." + key);
            }
        return machine;
    } catch (const Fault& f) {
        if (why) *why = f.why;
        return std::nullopt;
    }
}

}  // namespace ps::wlan
