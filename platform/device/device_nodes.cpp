// Device nodes under the registry's Enum key: instance id, class, hardware ids, configuration flags.
#include <cstdio>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/errors.h"
#include "base/text.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "device_private.h"

namespace ps::device {
namespace {

// Stores each device node as a registry key whose path under Enum is the node's instance id, and
// lists, adds, changes and removes these keys. What makes a key a node is a readable ClassGUID
// text: readNode and openNode refuse a key without one, while collect still descends through it.
// Ids from callers pass validId before they are joined into a key path. Nothing is cached, so a
// lookup reads the registry afresh, and the writing functions report a registry status through
// done as a bool with an error. Interfaces live in a separate DeviceClasses tree and name their
// owning node by id.
constexpr std::u16string_view kEnum = u"SYSTEM\\CurrentControlSet\\Enum";
constexpr std::u16string_view kClassValue = u"ClassGUID";

std::u16string nodeKey(std::u16string_view instanceId) { return std::u16string(kEnum) + u"\\" + std::u16string(instanceId); }

// Accepts one or more non-empty parts joined by backslashes. "USB\A\1" passes, while "\A" and
// "USB\\1" fail because a backslash sits where a part should start. "USB\" fails because the
// search then starts at the end of the id, which is tested before the "no more backslashes"
// success.
bool validId(std::u16string_view id)
{
    if (id.empty()) return false;
    size_t from = 0;
    for (;;) {
        size_t slash = id.find(u'\\', from);
        if (slash == from || from == id.size()) return false;  // an empty part
        if (slash == std::u16string_view::npos) return true;
        from = slash + 1;
    }
}

std::optional<DWORD> readDword(HKEY key, const char16_t* name)
{
    // The size passed in limits the read to four bytes, so a longer value fails the query instead
    // of overrunning the variable.
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}

LSTATUS setDword(HKEY key, const char16_t* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Asks for the byte size first, then reads into a buffer of that size and splits it at the
// terminators. The stored characters A, 0, B, 0, 0 give "A" and "B", and the empty string at index
// 4 ends the loop. A missing value, another type or a failed read gives an empty list.
std::vector<std::u16string> readMultiText(HKEY key, const char16_t* name)
{
    DWORD type = 0, size = 0;
    std::vector<std::u16string> out;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ) return out;
    std::u16string data(size / sizeof(char16_t), u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) return out;
    for (size_t from = 0; from < data.size();) {
        size_t end = data.find(u'\0', from);
        // Data without a final terminator still yields its last string.
        if (end == std::u16string::npos) end = data.size();
        if (end == from) break;  // the list's closing empty string
        out.push_back(data.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// Writes each text with its terminator and then one more to close the list: "A" and "B" become
// five characters, ten bytes. An empty list is stored as a single terminator, which readMultiText
// reads back as empty.
LSTATUS setMultiText(HKEY key, const char16_t* name, const std::vector<std::u16string>& texts)
{
    std::u16string data;
    for (const auto& text : texts) data += text + u'\0';
    data += u'\0';
    return RegSetValueExW(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size() * sizeof(char16_t)));
}

// Builds a node from an open key, or gives nullopt when the class text is missing. Class text that
// is present but doesn't parse still makes a node, with an all-zero class GUID.
std::optional<DeviceNode> readNode(HKEY key, std::u16string instanceId)
{
    auto classText = readText(key, kClassValue);
    if (!classText) return std::nullopt;
    DeviceNode node;
    node.instanceId = std::move(instanceId);
    node.classGuid = parseGuid(*classText).value_or(GUID{});
    node.hardwareIds = readMultiText(key, u"HardwareID");
    // Left optional so that absent flags stay distinct from flags stored as 0; for the two values
    // below, absent simply reads as 0 or false.
    node.configFlags = readDword(key, u"ConfigFlags");
    node.restarts = readDword(key, u"Restarts").value_or(0);
    node.busy = readDword(key, u"Busy").value_or(0) != 0;
    return node;
}

// Walks the tree depth first, so a node is listed before the nodes beneath it. The id grows by one
// part per level: prefix "USB" and key "A" give "USB\A".
void collect(HKEY parent, const std::u16string& prefix, std::vector<DeviceNode>& nodes)
{
    WCHAR name[256];
    for (DWORD i = 0; RegEnumKeyW(parent, i, name, 256) == ERROR_SUCCESS; ++i) {
        Key key;
        // A key that can't be opened is skipped along with everything below it, and the walk goes
        // on with its next sibling.
        if (RegOpenKeyExW(parent, name, 0, KEY_READ, key.out()) != ERROR_SUCCESS) continue;
        std::u16string id = prefix.empty() ? std::u16string(name) : prefix + u"\\" + name;
        if (auto node = readNode(key.get(), id)) nodes.push_back(std::move(*node));
        collect(key.get(), id, nodes);
    }
}

// Opens an existing node for writing; ERROR_NO_SUCH_DEVINST when there is none.
bool openNode(std::u16string_view instanceId, Key& key)
{
    // The order matters: the id is checked before it becomes a path, and the class text is read
    // only once the key is open.
    if (!validId(instanceId) ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, nodeKey(instanceId).c_str(), 0, KEY_ALL_ACCESS, key.out()) != ERROR_SUCCESS ||
        !readText(key.get(), kClassValue))
        return ps::fail(false, ERROR_NO_SUCH_DEVINST);
    return true;
}

bool done(LSTATUS status) { return status == ERROR_SUCCESS ? true : ps::fail(false, static_cast<DWORD>(status)); }

}  // namespace

std::optional<GUID> parseGuid(std::u16string_view text)
{
    // Two braces, 32 digits and four dashes make 38 characters.
    if (text.size() != 38) return std::nullopt;
    std::string narrow = to_utf8(text);
    GUID guid{};
    // The %2x conversions write whole unsigned ints, so the last eight bytes are scanned here and
    // narrowed afterwards.
    unsigned data4[8];
    // Set by %n, which is reached only after the closing brace has matched. The count of 11 leaves
    // %n out and would also be met without that brace, in which case this stays 0 and the text is
    // refused.
    int end = 0;
    if (std::sscanf(narrow.c_str(), "{%8x-%4hx-%4hx-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &guid.Data1, &guid.Data2, &guid.Data3,
                    &data4[0], &data4[1], &data4[2], &data4[3], &data4[4], &data4[5], &data4[6], &data4[7], &end) != 11 ||
        end != 38)
        return std::nullopt;
    for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<BYTE>(data4[i]);
    return guid;
}

bool addNode(const DeviceNode& node)
{
    if (!validId(node.instanceId)) return ps::fail(false, ERROR_INVALID_PARAMETER);
    // Clears an earlier node of the same id, including keys below it, so that values the new node
    // leaves out don't survive from the old one. The result is ignored because having nothing to
    // remove is the usual case.
    removeNode(node.instanceId);
    Key key;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, nodeKey(node.instanceId).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, key.out(), nullptr);
    // From here on each step runs only if the one before succeeded, so done reports the first
    // failure.
    if (status == ERROR_SUCCESS) status = setText(key.get(), kClassValue, guidText(node.classGuid));
    if (status == ERROR_SUCCESS) status = setMultiText(key.get(), u"HardwareID", node.hardwareIds);
    if (status == ERROR_SUCCESS && node.configFlags) status = setDword(key.get(), u"ConfigFlags", *node.configFlags);
    // A zero count is not written, since readNode takes a missing value as 0.
    if (status == ERROR_SUCCESS && node.restarts) status = setDword(key.get(), u"Restarts", node.restarts);
    if (status == ERROR_SUCCESS && node.busy) status = setDword(key.get(), u"Busy", 1);
    return done(status);
}

bool removeNode(std::u16string_view instanceId)
{
    if (!findNode(instanceId)) return ps::fail(false, ERROR_NO_SUCH_DEVINST);
    std::u16string id(instanceId);
    size_t slash = id.rfind(u'\\');
    Key parent;
    // The registry deletes a key by name under its parent, so the id is split at its last
    // backslash: "USB\A\1" opens Enum\USB\A and deletes "1". An id of one part is deleted directly
    // under Enum.
    std::u16string parentKey = slash == std::u16string::npos ? std::u16string(kEnum) : nodeKey(id.substr(0, slash));
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, parentKey.c_str(), 0, KEY_ALL_ACCESS, parent.out());
    if (status == ERROR_SUCCESS) status = deleteTree(parent.get(), slash == std::u16string::npos ? id : id.substr(slash + 1));
    return done(status);
}

bool removeNodeWithInterfaces(std::u16string_view instanceId)
{
    // Checked before anything is deleted, so an unknown id leaves the interfaces untouched.
    if (!findNode(instanceId)) return ps::fail(false, ERROR_NO_SUCH_DEVINST);
    Key classes;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses", 0, KEY_ALL_ACCESS,
                      classes.out()) == ERROR_SUCCESS) {
        WCHAR className[256];
        for (DWORD c = 0; RegEnumKeyW(classes.get(), c, className, 256) == ERROR_SUCCESS; ++c) {
            Key classKey;
            if (RegOpenKeyExW(classes.get(), className, 0, KEY_ALL_ACCESS, classKey.out()) != ERROR_SUCCESS) continue;
            // Names are gathered first and deleted after the loop, because deleting a key during
            // the enumeration would shift the later indexes and skip entries.
            std::vector<std::u16string> owned;
            WCHAR name[512];
            for (DWORD i = 0; RegEnumKeyW(classKey.get(), i, name, 512) == ERROR_SUCCESS; ++i) {
                Key entry;
                if (RegOpenKeyExW(classKey.get(), name, 0, KEY_READ, entry.out()) != ERROR_SUCCESS) continue;
                auto node = readText(entry.get(), u"DeviceInstance");
                if (node && !node->empty() && equalNoCase(*node, instanceId)) owned.emplace_back(name);
            }
            for (const auto& name : owned) deleteTree(classKey.get(), name);
        }
    }
    // Runs even when DeviceClasses couldn't be opened, and its result alone decides what the
    // caller gets.
    return removeNode(instanceId);
}

// Returns an empty string alike for a malformed id, a key that doesn't open and a missing value.
// Unlike findNode, it doesn't ask for a class text.
std::u16string nodeInfPath(std::u16string_view instanceId)
{
    Key key;
    if (!validId(instanceId) ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, nodeKey(instanceId).c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return {};
    return readText(key.get(), u"InfPath").value_or(u"");
}

std::vector<DeviceNode> deviceNodes()
{
    std::vector<DeviceNode> nodes;
    Key root;
    // The empty prefix keeps top-level ids free of a leading backslash.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::u16string(kEnum).c_str(), 0, KEY_READ, root.out()) == ERROR_SUCCESS)
        collect(root.get(), u"", nodes);
    return nodes;
}

// The returned node carries the id as the caller spelled it, whereas deviceNodes builds ids from
// the key names as stored.
std::optional<DeviceNode> findNode(std::u16string_view instanceId)
{
    if (!validId(instanceId)) return std::nullopt;
    Key key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, nodeKey(instanceId).c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return std::nullopt;
    return readNode(key.get(), std::u16string(instanceId));
}

bool setConfigFlags(std::u16string_view instanceId, DWORD flags)
{
    Key key;
    return openNode(instanceId, key) && done(setDword(key.get(), u"ConfigFlags", flags));
}

bool setHardwareIds(std::u16string_view instanceId, const std::vector<std::u16string>& hardwareIds)
{
    Key key;
    return openNode(instanceId, key) && done(setMultiText(key.get(), u"HardwareID", hardwareIds));
}

bool countRestart(std::u16string_view instanceId)
{
    Key key;
    // A missing count is taken as 0, so the first restart stores 1.
    return openNode(instanceId, key) &&
           done(setDword(key.get(), u"Restarts", readDword(key.get(), u"Restarts").value_or(0) + 1));
}

bool enumeratorSelects(std::u16string_view enumerator, std::u16string_view instanceId)
{
    if (enumerator.empty() || enumerator.size() > instanceId.size()) return false;
    if (!equalNoCase(enumerator, instanceId.substr(0, enumerator.size()))) return false;
    // The match must end at a part boundary: "USB" selects "USB\A" and "USB" itself, but not
    // "USBPRINT\A", whose character at index 3 is "P".
    return enumerator.size() == instanceId.size() || instanceId[enumerator.size()] == u'\\';
}

}  // namespace ps::device
