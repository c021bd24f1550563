// Resource packs: the 32-bit resource-file (.res) layout that resource scripts compile to, which the
// loader serves as resource-only modules and programs embed as their own resources.
//
// The file is a run of entries, each a header and DWORD-aligned data. The first entry is an empty one
// of 32 bytes. A header is: DataSize, HeaderSize (DWORDs), TYPE and NAME (each 0xFFFF and a WORD
// ordinal, or a NUL-terminated UTF-16 name), padding to a DWORD, then DataVersion (DWORD), MemoryFlags
// (WORD), LanguageId (WORD), Version and Characteristics (DWORDs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace ps::module {

// A type or name: an ordinal, or a string (compared without regard to case).
struct ResourceId {
    WORD ordinal = 0;
    std::u16string name;  // empty for an ordinal
    bool operator==(const ResourceId&) const = default;
};

struct PackEntry {
    ResourceId type;
    ResourceId name;
    WORD language = 0;
    WORD memoryFlags = 0x1030;  // moveable, pure, discardable
    std::string data;
};

// The fixed tail of every header, after TYPE and NAME and their padding.
struct ResourceHeaderTail {
    DWORD DataVersion;
    WORD MemoryFlags;
    WORD LanguageId;
    DWORD Version;
    DWORD Characteristics;
};
static_assert(sizeof(ResourceHeaderTail) == 16 && offsetof(ResourceHeaderTail, LanguageId) == 6);

inline constexpr size_t kEmptyEntrySize = 32;
// The limit on one pack (and on its parts): far above any real one, and small enough to read whole.
inline constexpr size_t kMaxPackSize = 64u << 20;

// Whether bytes start with the empty entry every pack opens with.
bool looksLikePack(std::string_view bytes);

// The pack's bytes for its entries, in order.
std::string writePack(const std::vector<PackEntry>& entries);

// Reads a pack. Every size, offset and count is checked against the bytes; a bad pack gives nullopt
// with `why` naming the check that failed, and nothing past the end is read.
std::optional<std::vector<PackEntry>> readPack(std::string_view bytes, std::string* why = nullptr);

}  // namespace ps::module
