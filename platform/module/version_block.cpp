// Writing version resources node by node, and finding a value in one without leaving its bytes.
#include "module/version_block.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "base/case_map.h"
#include "base/endian.h"

namespace ps::module {

namespace {

// Turns a tree of version nodes into one byte string, and looks up a backslash-separated path in
// such bytes. Writing recurses from the root: a node reserves its header, appends key, value and
// children, then fills in the header once its length is known. Lookup goes the other way, decoding
// one node at a time and descending one level per path part. Both sides round offsets up to a
// multiple of 4 (10 becomes 12, 12 stays), counted from the first byte, so the bytes given to the
// lookup must begin at the root node.
size_t alignUp(size_t n) { return (n + 3) & ~size_t{3}; }

// The terminator is written even for an empty text, which therefore takes 2 bytes.
void putWide(std::string& out, std::u16string_view text)
{
    char b[2];
    for (char16_t c : text) {
        put_le16(b, c);
        out.append(b, 2);
    }
    out.append(2, '\0');
}

// Appends `node` at out's end; out's start is the resource's start, which alignment counts from.
bool appendNode(std::string& out, const VersionNode& node)
{
    size_t start = out.size();
    // The length is known only after the children are written, so the header starts as zeros. It
    // is patched later through the offset `start`, because a pointer would not survive the
    // string's growth.
    out.append(sizeof(VersionNodeHeader), '\0');
    putWide(out, node.key);
    if (!node.value.empty()) {
        out.resize(alignUp(out.size()), '\0');
        out += node.value;
    }
    for (const VersionNode& child : node.children) {
        // Padding before a child belongs to the parent: a child that ends at 30 does not count the
        // two bytes up to 32, where the next one starts.
        out.resize(alignUp(out.size()), '\0');
        if (!appendNode(out, child)) return false;
    }
    size_t length = out.size() - start;
    // wLength has 16 bits, so a node of more than 65535 bytes cannot be described. The failure
    // passes up through every level, and `out` then holds only part of the tree.
    if (length > 0xFFFF) return false;
    put_le16(out.data() + start + offsetof(VersionNodeHeader, wLength), static_cast<uint16_t>(length));
    put_le16(out.data() + start + offsetof(VersionNodeHeader, wValueLength), node.valueLength);
    put_le16(out.data() + start + offsetof(VersionNodeHeader, wType), node.type);
    return true;
}

// A node's parts, each checked against [start, end).
struct NodeSpan {
    size_t valueOffset = 0;
    size_t valueBytes = 0;
    size_t childrenOffset = 0;
    size_t end = 0;
    VersionNodeHeader header{};
};

// Reads the node at `at`, which must fit before `limit`. False when it does not.
bool readNode(std::string_view bytes, size_t at, size_t limit, NodeSpan& node, std::u16string& key)
{
    // Testing `at > limit` first keeps the unsigned subtraction from wrapping.
    if (at > limit || limit - at < sizeof(VersionNodeHeader)) return false;
    const char* p = bytes.data() + at;
    node.header.wLength = le16(p + offsetof(VersionNodeHeader, wLength));
    node.header.wValueLength = le16(p + offsetof(VersionNodeHeader, wValueLength));
    node.header.wType = le16(p + offsetof(VersionNodeHeader, wType));
    // The lower bound also keeps the child walk in findVersionValue moving; a length of 0 would
    // leave it on the same node.
    if (node.header.wLength < sizeof(VersionNodeHeader) || node.header.wLength > limit - at) return false;
    node.end = at + node.header.wLength;
    key.clear();
    size_t i = at + sizeof(VersionNodeHeader);
    for (;;) {
        if (node.end - i < 2) return false;  // the key runs past its node
        char16_t c = le16(bytes.data() + i);
        i += 2;
        if (c == 0) break;
        key.push_back(c);
    }
    node.valueOffset = alignUp(i);
    // Text values are counted in 16-bit units and others in bytes: a wValueLength of 5 means 10
    // bytes when wType is 1, else 5.
    node.valueBytes = node.header.wType == 1 ? size_t{node.header.wValueLength} * 2 : node.header.wValueLength;
    // A node without a value may stop right after its key. If both end at 10, the aligned offset
    // 12 would fail the next check, so it is pulled back to 10.
    if (node.valueBytes == 0) node.valueOffset = std::min(node.valueOffset, node.end);
    if (node.valueOffset > node.end || node.valueBytes > node.end - node.valueOffset) return false;
    // This can pass node.end when an unpadded value closes the node; the child loop then simply
    // does not run.
    node.childrenOffset = node.valueBytes ? alignUp(node.valueOffset + node.valueBytes) : node.valueOffset;
    return true;
}

}  // namespace

// The length counts characters with the terminator: "1.0" gives 4, while the value holds 8 bytes.
VersionNode versionText(std::u16string key, std::u16string_view text)
{
    VersionNode node{std::move(key), 1, static_cast<WORD>(text.size() + 1), {}, {}};
    putWide(node.value, text);
    return node;
}

VersionNode versionBinary(std::u16string key, std::string bytes)
{
    // Taken before `bytes` is moved from.
    WORD length = static_cast<WORD>(bytes.size());
    return VersionNode{std::move(key), 0, length, std::move(bytes), {}};
}

VersionNode versionBlock(std::u16string key, std::vector<VersionNode> children)
{
    return VersionNode{std::move(key), 1, 0, {}, std::move(children)};
}

std::optional<std::string> writeVersionNode(const VersionNode& node)
{
    std::string out;
    if (!appendNode(out, node)) return std::nullopt;
    return out;
}

std::optional<std::string> writeVersionResource(const VersionResource& resource)
{
    const VS_FIXEDFILEINFO& f = resource.fixed;
    std::string fixed(sizeof(VS_FIXEDFILEINFO), '\0');
    // The order here is the order in the resource, and the assertion catches a field left out or
    // added.
    const DWORD fields[] = {f.dwSignature,     f.dwStrucVersion, f.dwFileVersionMS, f.dwFileVersionLS, f.dwProductVersionMS,
                            f.dwProductVersionLS, f.dwFileFlagsMask, f.dwFileFlags,  f.dwFileOS,        f.dwFileType,
                            f.dwFileSubtype,   f.dwFileDateMS,   f.dwFileDateLS};
    static_assert(sizeof fields == sizeof(VS_FIXEDFILEINFO));
    for (size_t i = 0; i < std::size(fields); ++i) put_le32(fixed.data() + 4 * i, fields[i]);

    std::vector<VersionNode> strings;
    for (const auto& [name, value] : resource.strings) strings.push_back(versionText(name, value));
    char tableKey[9];
    // Language 0x0409 with code page 1200 (0x04b0) gives "040904b0". The ninth byte is only
    // snprintf's terminator and stays out of the key.
    std::snprintf(tableKey, sizeof tableKey, "%04x%04x", resource.language, resource.codePage);
    std::u16string table(tableKey, tableKey + 8);
    std::string translation(4, '\0');
    put_le16(translation.data(), resource.language);
    put_le16(translation.data() + 2, resource.codePage);

    VersionNode root = versionBinary(std::u16string(kVersionInfoKey), std::move(fixed));
    root.children.push_back(versionBlock(std::u16string(kStringFileInfoKey), {versionBlock(table, std::move(strings))}));
    root.children.push_back(versionBlock(std::u16string(kVarFileInfoKey),
                                         {versionBinary(std::u16string(kTranslationKey), std::move(translation))}));
    return writeVersionNode(root);
}

std::optional<VersionValue> findVersionValue(std::string_view bytes, std::u16string_view path, bool* malformed)
{
    if (malformed) *malformed = false;
    // Tells broken bytes from a name that is merely absent; both return nullopt, but only this
    // sets the flag.
    auto bad = [&]() -> std::optional<VersionValue> {
        if (malformed) *malformed = true;
        return std::nullopt;
    };
    NodeSpan node;
    std::u16string key;
    if (!readNode(bytes, 0, bytes.size(), node, key)) return bad();
    size_t at = 0;
    while (at < path.size()) {
        // Leading, doubled and trailing backslashes are skipped, so a lone backslash or an empty
        // path selects the root's own value.
        if (path[at] == u'\\') {
            ++at;
            continue;
        }
        size_t next = path.find(u'\\', at);
        std::u16string_view wanted = path.substr(at, next == std::u16string_view::npos ? std::u16string_view::npos : next - at);
        at = next == std::u16string_view::npos ? path.size() : next;
        // The children of the current node, in order, each inside it.
        bool found = false;
        size_t child = node.childrenOffset;
        size_t parentEnd = node.end;
        while (child < parentEnd) {
            NodeSpan candidate;
            if (!readNode(bytes, child, parentEnd, candidate, key)) return bad();
            // The first match wins, and later siblings are not read.
            if (ps::equalNoCase(key, wanted)) {
                node = candidate;
                found = true;
                break;
            }
            child = alignUp(candidate.end);
        }
        if (!found) return std::nullopt;
    }
    return VersionValue{node.valueOffset, node.valueBytes, node.header.wValueLength, node.header.wType == 1};
}

}  // namespace ps::module
