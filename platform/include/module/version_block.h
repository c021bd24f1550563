// The node layout of version resources, written by rescomp and walked by VerQueryValueW.
//
// A node is: wLength (bytes of the node, its value and children, without trailing padding),
// wValueLength (characters with the terminator for a text value, bytes for a binary one), wType (1 text,
// 0 binary), the NUL-terminated UTF-16 key, padding to a DWORD, the value, padding to a DWORD, then the
// children, each starting on a DWORD. Alignment counts from the start of the resource.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "module/version.h"

namespace ps::module {

struct VersionNodeHeader {
    WORD wLength;
    WORD wValueLength;
    WORD wType;
};
static_assert(sizeof(VersionNodeHeader) == 6 && offsetof(VersionNodeHeader, wType) == 4);

// The root's key, and the keys of the two blocks below it and of the translation value.
inline constexpr std::u16string_view kVersionInfoKey = u"VS_VERSION_INFO";
inline constexpr std::u16string_view kStringFileInfoKey = u"StringFileInfo";
inline constexpr std::u16string_view kVarFileInfoKey = u"VarFileInfo";
inline constexpr std::u16string_view kTranslationKey = u"Translation";
inline constexpr WORD kUnicodeCodePage = 1200;

struct VersionNode {
    std::u16string key;
    WORD type = 1;           // wType
    WORD valueLength = 0;    // wValueLength
    std::string value;       // the value's bytes
    std::vector<VersionNode> children;
};

// A node with a text value (stored with its terminator), one with a binary value, and a block.
VersionNode versionText(std::u16string key, std::u16string_view text);
VersionNode versionBinary(std::u16string key, std::string bytes);
VersionNode versionBlock(std::u16string key, std::vector<VersionNode> children);

// A module's version: the fixed part, and the texts of one string table.
struct VersionResource {
    VS_FIXEDFILEINFO fixed{};
    WORD language = 0x0409;
    WORD codePage = kUnicodeCodePage;
    std::vector<std::pair<std::u16string, std::u16string>> strings;  // name, value, in order
};

// The node's bytes. Fails (nullopt) when a node would pass the 64 KiB a wLength can count.
std::optional<std::string> writeVersionNode(const VersionNode& node);
// VS_VERSIONINFO with StringFileInfo\<lang><cp> and VarFileInfo\Translation.
std::optional<std::string> writeVersionResource(const VersionResource& resource);

// Where a value lies in a version resource.
struct VersionValue {
    size_t offset = 0;     // of the value, from the start of the resource
    size_t bytes = 0;      // the value's bytes
    WORD valueLength = 0;  // as stored: characters for text, bytes for binary
    bool text = false;
};

// Finds the value that `path` names ("\" for the root; components separated by backslashes, keys
// compared without regard to case) in a resource of `bytes`. nullopt when it is not there;
// `malformed` is set when a node on the way does not fit its parent (nothing outside `bytes` is read).
std::optional<VersionValue> findVersionValue(std::string_view bytes, std::u16string_view path, bool* malformed = nullptr);

}  // namespace ps::module
