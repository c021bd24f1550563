// Writing and reading resource packs (the .res layout), checking every size against the bytes.
#include "module/resource_pack.h"

#include <algorithm>

#include "base/endian.h"

namespace ps::module {

namespace {

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8. The writer and the reader both pad with
// this rule, so a change here alters what each accepts.
size_t alignUp(size_t n) { return (n + 3) & ~size_t{3}; }

// An empty name selects the ordinal form, the marker 0xFFFF and then the number: ordinal 10 gives
// FF FF 0A 00. A name goes out as little-endian UTF-16 units with a zero unit after them, so "AB"
// takes 6 bytes.
void putId(std::string& out, const ResourceId& id)
{
    char buffer[4];
    if (id.name.empty()) {
        put_le16(buffer, 0xFFFF);
        put_le16(buffer + 2, id.ordinal);
        out.append(buffer, 4);
        return;
    }
    for (char16_t c : id.name) {
        put_le16(buffer, c);
        out.append(buffer, 2);
    }
    out.append(2, '\0');
}

// Reads a TYPE or NAME field from [at, end); false when it runs past the end.
bool readId(std::string_view bytes, size_t& at, size_t end, ResourceId& id)
{
    if (at + 2 > end) return false;
    if (le16(bytes.data() + at) == 0xFFFF) {
        if (at + 4 > end) return false;
        id.ordinal = le16(bytes.data() + at + 2);
        id.name.clear();
        at += 4;
        return true;
    }
    id.ordinal = 0;
    id.name.clear();
    // Each unit is checked against `end` before it is read, so a name with no terminator fails
    // inside its own header instead of running on into the entry's data.
    for (;;) {
        if (at + 2 > end) return false;
        char16_t c = le16(bytes.data() + at);
        at += 2;
        if (c == 0) break;
        id.name.push_back(c);
    }
    return !id.name.empty();  // an empty name is neither an ordinal nor a name
}

// `why` may be null when the caller wants no reason. The result is always false; readPack ignores
// it and returns nullopt itself.
bool failWith(std::string* why, const char* text)
{
    if (why) *why = text;
    return false;
}

}  // namespace

// The size test covers the whole empty entry although only its first 16 bytes are compared, so
// readPack can start right behind it.
bool looksLikePack(std::string_view bytes)
{
    // DataSize 0, HeaderSize 32, TYPE and NAME ordinal 0: the empty entry every pack opens with.
    static constexpr unsigned char kEmpty[16] = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
    return bytes.size() >= kEmptyEntrySize && bytes.substr(0, 16) == std::string_view(reinterpret_cast<const char*>(kEmpty), 16);
}

// Each header is built in its own string with 8 zero bytes in front, because its two sizes are
// known only once the type, name and tail are in place.
std::string writePack(const std::vector<PackEntry>& entries)
{
    std::string out(kEmptyEntrySize, '\0');
    put_le32(out.data() + 4, kEmptyEntrySize);
    // Stored little-endian this is FF FF 00 00, the ordinal marker followed by ordinal 0, as
    // looksLikePack expects.
    put_le32(out.data() + 8, 0x0000FFFF);
    put_le32(out.data() + 12, 0x0000FFFF);
    for (const PackEntry& e : entries) {
        std::string header(8, '\0');
        putId(header, e.type);
        putId(header, e.name);
        // The tail has to start on a multiple of 4. With an ordinal type and the name "AB" the
        // header stands at 8 + 4 + 6 = 18 bytes and is padded to 20.
        header.resize(alignUp(header.size()), '\0');
        char tail[sizeof(ResourceHeaderTail)] = {};
        put_le32(tail + 0, 0);                // DataVersion
        put_le16(tail + 4, e.memoryFlags);    // MemoryFlags
        put_le16(tail + 6, e.language);       // LanguageId
        put_le32(tail + 8, 0);                // Version
        put_le32(tail + 12, 0);               // Characteristics
        header.append(tail, sizeof tail);
        // DataSize counts the data without its padding, while HeaderSize includes these 8 bytes
        // and the padding after the name.
        put_le32(header.data(), static_cast<uint32_t>(e.data.size()));  // DataSize
        put_le32(header.data() + 4, static_cast<uint32_t>(header.size()));  // HeaderSize
        out += header;
        out += e.data;
        out.resize(alignUp(out.size()), '\0');
    }
    return out;
}

// All or nothing: one bad entry discards those already read. The empty first entry is not
// returned, so a pack holding nothing else gives an empty vector, not nullopt.
std::optional<std::vector<PackEntry>> readPack(std::string_view bytes, std::string* why)
{
    if (bytes.size() > kMaxPackSize) {
        failWith(why, "pack larger than 64 MiB");
        return std::nullopt;
    }
    if (!looksLikePack(bytes)) {
        failWith(why, "no empty first entry");
        return std::nullopt;
    }
    std::vector<PackEntry> entries;
    size_t at = kEmptyEntrySize;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {
            failWith(why, "truncated entry header");
            return std::nullopt;
        }
        uint32_t dataSize = le32(bytes.data() + at);
        uint32_t headerSize = le32(bytes.data() + at + 4);
        // The minimum is the two sizes, two 4-byte ids and the tail. The size is compared with the
        // bytes that remain, not added to `at` first, so a huge value cannot wrap around.
        if (headerSize < 8 + 4 + 4 + sizeof(ResourceHeaderTail) || headerSize % 4 || headerSize > bytes.size() - at) {
            failWith(why, "header size out of range");
            return std::nullopt;
        }
        size_t headerEnd = at + headerSize;
        // The subtraction cannot go below zero, because headerSize was just held to the bytes that
        // remain.
        if (dataSize > bytes.size() - headerEnd) {
            failWith(why, "data size past the end of the pack");
            return std::nullopt;
        }
        PackEntry e;
        size_t field = at + 8;
        if (!readId(bytes, field, headerEnd, e.type) || !readId(bytes, field, headerEnd, e.name)) {
            failWith(why, "type or name runs past its header");
            return std::nullopt;
        }
        field = alignUp(field - at) + at;
        // The tail must end exactly at headerEnd. This refuses headers with spare bytes and keeps
        // the two tail reads below in range.
        if (field + sizeof(ResourceHeaderTail) != headerEnd) {
            failWith(why, "header size does not match its fields");
            return std::nullopt;
        }
        e.memoryFlags = le16(bytes.data() + field + 4);
        e.language = le16(bytes.data() + field + 6);
        e.data.assign(bytes.substr(headerEnd, dataSize));
        entries.push_back(std::move(e));
        size_t next = headerEnd + dataSize;
        // The last entry may lack its padding: an entry ending at 69 in a 69-byte pack would align
        // to 72, and the clamp to 69 ends the loop.
        at = std::min(alignUp(next), bytes.size());
    }
    return entries;
}

}  // namespace ps::module
