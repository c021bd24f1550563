// The registry hive file: parsing and writing the human-readable form.
#include "registry/hive.h"

#include <cstdio>

#include "base/text.h"

namespace ps::registry {

namespace {

// Converts a registry tree to and from line-based text. Parsing cuts the text into lines, walks
// from the root for a key header, and hands the right side of a value line to parseValueData.
// Writing goes through writeKey, which recurses over subkeys and calls formatValue for the values.
// The two directions must stay in step: formatValue picks a readable form when parseValueData can
// rebuild the same bytes from it, and falls back to hex otherwise. findKey walks the same tree by
// path.
constexpr std::string_view kMagic = "PrintSuite Registry Hive 1";
constexpr DWORD kSz = 1, kExpandSz = 2, kBinary = 3, kDword = 4, kMultiSz = 7, kQword = 11;

// ---- text escapes ----------------------------------------------------------------------------------

bool needsEscape(char16_t c, bool quoted)
{
    // A percent sign starts an escape, so it can't stand for itself. Control characters include
    // the line feed, at which parseHive cuts lines. A quote matters inside quotes alone, because
    // readQuoted stops at the first one it sees.
    return c < 0x20 || c == 0x7F || c == u'%' || (quoted && c == u'"');
}

// Ordinary units gather in `plain` and are converted as one run, which is flushed before an escape
// so that the output keeps its order. For example, "50%" followed by a line feed becomes
// 50%0025%000A.
void appendEscaped(std::string& out, std::u16string_view text, bool quoted)
{
    std::u16string plain;
    auto flush = [&] {
        out += to_utf8(plain);
        plain.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        // A complete surrogate pair stays together in the run because to_utf8 needs both halves. A
        // lone half has no UTF-8 form, so it is escaped as a number, for example %D800.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            plain.push_back(c);
            plain.push_back(text[++i]);
        } else if (high || low || needsEscape(c, quoted)) {
            flush();
            // One percent sign, four digits and the terminator take six bytes; a 16-bit unit never
            // needs more than four digits.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "%%%04X", static_cast<unsigned>(c));
            out += buffer;
        } else {
            plain.push_back(c);
        }
    }
    flush();
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes escaped text; false on a malformed escape.
bool unescape(std::string_view text, std::u16string& out)
{
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t pct = text.find('%', i);
        out += to_utf16(text.substr(i, pct == std::string_view::npos ? std::string_view::npos : pct - i));
        if (pct == std::string_view::npos) break;
        // The escape covers pct to pct + 4, so pct + 5 may equal the size: "%0041" passes, "%004"
        // fails.
        if (pct + 5 > text.size()) return false;
        unsigned v = 0;
        for (size_t k = 1; k <= 4; ++k) {
            int d = hexDigit(text[pct + k]);
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
        }
        // The unit is appended as it is, even half of a surrogate pair, which is how an escaped
        // lone half comes back unchanged.
        out.push_back(static_cast<char16_t>(v));
        i = pct + 5;
    }
    return true;
}

// Reads a quoted string at text[pos] ('"' expected); advances pos past the closing quote.
bool readQuoted(std::string_view text, size_t& pos, std::u16string& out)
{
    if (pos >= text.size() || text[pos] != '"') return false;
    // The first quote is the closing one, since a quote inside the text is written as %0022.
    size_t close = text.find('"', pos + 1);
    if (close == std::string_view::npos) return false;
    if (!unescape(text.substr(pos + 1, close - pos - 1), out)) return false;
    pos = close + 1;
    return true;
}

// ---- value forms -----------------------------------------------------------------------------------

std::vector<uint8_t> utf16Bytes(std::u16string_view s, bool terminate)
{
    // The low byte goes first whatever the host's byte order, so 'A' becomes 41 00. units() is the
    // inverse.
    std::vector<uint8_t> out;
    out.reserve((s.size() + 1) * 2);
    for (char16_t c : s) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (terminate) out.insert(out.end(), {0, 0});
    return out;
}

// The units of a byte string when its length is even.
bool units(const std::vector<uint8_t>& data, std::u16string& out)
{
    if (data.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < data.size(); i += 2) out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return true;
}

// The text of a string value written readably: exactly text + one NUL, no NUL inside.
bool readableString(const Value& v, std::u16string& text)
{
    // Data of the two bytes 00 00 passes and gives empty text, written as sz:"". Data with no
    // bytes fails, so the missing terminator isn't invented when the value is read back.
    if (!units(v.data, text) || text.empty() || text.back() != 0) return false;
    text.pop_back();
    return text.find(u'\0') == std::u16string::npos;
}

bool readableList(const Value& v, std::vector<std::u16string>& items)
{
    std::u16string all;
    // The shortest list is three units: one character, its NUL and the NUL that ends the list.
    if (!units(v.data, all) || all.size() < 3 || all.back() != 0 || all[all.size() - 2] != 0) return false;
    items.clear();
    size_t start = 0;
    // The bound leaves out the final NUL. For a, NUL, b, NUL, NUL the size is 5: items are found
    // at 0 and 2, then start is 4 and the loop ends.
    while (start < all.size() - 1) {
        size_t end = all.find(u'\0', start);
        if (end == start) return false;  // an empty item would end the list early
        items.emplace_back(all.substr(start, end - start));
        start = end + 1;
    }
    return !items.empty();
}

std::string hexBytes(const std::vector<uint8_t>& data)
{
    std::string out;
    char buffer[4];
    for (size_t i = 0; i < data.size(); ++i) {
        // The comma goes before all bytes but the first; with two digits and the terminator it
        // fills the four-byte buffer exactly.
        std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", data[i]);
        out += buffer;
    }
    return out;
}

// Empty text is valid and gives no bytes. "0a,ff" gives two bytes, while "0a," fails because a
// comma must be followed by another byte.
bool parseHexBytes(std::string_view text, std::vector<uint8_t>& out)
{
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (i + 2 > text.size()) return false;
        int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
        i += 2;
        if (i < text.size()) {
            if (text[i] != ',') return false;
            if (++i == text.size()) return false;
        }
    }
    return true;
}

bool parseHexNumber(std::string_view text, size_t digits, uint64_t& out)
{
    if (text.size() != digits) return false;
    out = 0;
    for (char c : text) {
        int d = hexDigit(c);
        if (d < 0) return false;
        out = out * 16 + static_cast<unsigned>(d);
    }
    return true;
}

bool parseValueData(std::string_view form, Value& v)
{
    // The first colon ends the kind, so colons inside quoted text are left alone.
    size_t colon = form.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view kind = form.substr(0, colon), rest = form.substr(colon + 1);
    if (kind == "sz" || kind == "expand_sz") {
        size_t pos = 0;
        std::u16string text;
        // Text after the closing quote makes the line invalid instead of being dropped.
        if (!readQuoted(rest, pos, text) || pos != rest.size()) return false;
        v.type = kind == "sz" ? kSz : kExpandSz;
        v.data = utf16Bytes(text, true);
        return true;
    }
    if (kind == "multi_sz") {
        std::u16string all;
        size_t pos = 0;
        // Reads one quoted item per pass. A comma must lead to another item, so a trailing comma
        // fails, and an empty item is refused because its NUL would end the list early. "a","b"
        // becomes a, NUL, b, NUL, and the NUL added after the loop closes the list.
        for (;;) {
            std::u16string item;
            if (!readQuoted(rest, pos, item) || item.empty()) return false;
            all += item;
            all.push_back(u'\0');
            if (pos == rest.size()) break;
            if (rest[pos] != ',') return false;
            ++pos;
        }
        all.push_back(u'\0');
        v.type = kMultiSz;
        v.data = utf16Bytes(all, false);
        return true;
    }
    if (kind == "dword" || kind == "qword") {
        uint64_t n;
        size_t digits = kind == "dword" ? 8 : 16;
        if (!parseHexNumber(rest, digits, n)) return false;
        v.type = kind == "dword" ? kDword : kQword;
        v.data.clear();
        // Two digits make one byte, lowest byte first: dword:12345678 is stored as 78 56 34 12.
        for (size_t i = 0; i < digits / 2; ++i) v.data.push_back(static_cast<uint8_t>(n >> (8 * i)));
        return true;
    }
    if (kind == "hex") {
        v.type = kBinary;
        return parseHexBytes(rest, v.data);
    }
    // The five characters taken off are "hex(" and ")". In hex(b) one digit remains, which gives
    // type 11.
    if (kind.size() > 5 && kind.substr(0, 4) == "hex(" && kind.back() == ')') {
        uint64_t type = 0;
        std::string_view digits = kind.substr(4, kind.size() - 5);
        // Eight hex digits are the most that fit the 32-bit type, so the cast below loses nothing.
        if (digits.empty() || digits.size() > 8) return false;
        for (char c : digits) {
            int d = hexDigit(c);
            if (d < 0) return false;
            type = type * 16 + static_cast<unsigned>(d);
        }
        v.type = static_cast<DWORD>(type);
        return parseHexBytes(rest, v.data);
    }
    return false;
}

// `path` arrives already escaped. A key without values still gets its header, or it would vanish
// on the next load. The root has an empty path and is written as [] when it holds values;
// parseHive takes [] back to the root.
void writeKey(std::string& out, const Key& key, const std::string& path)
{
    if (!path.empty() || !key.values.empty()) out += "\n[" + path + "]\n";
    for (const auto& [_, v] : key.values) {
        if (v.name.empty()) {
            out += "@";
        } else {
            out += '"';
            appendEscaped(out, v.name, true);
            out += '"';
        }
        out += "=" + formatValue(v) + "\n";
    }
    // A header carries the full path, so a subkey's section doesn't depend on the one before it.
    // The backslash between names stays unescaped because the parser splits on it.
    for (const auto& [_, sub] : key.subkeys) {
        std::string name;
        appendEscaped(name, sub->name, false);
        writeKey(out, *sub, path.empty() ? name : path + "\\" + name);
    }
}

}  // namespace

std::string formatValue(const Value& v)
{
    std::u16string text;
    std::vector<std::u16string> items;
    char buffer[32];
    if ((v.type == kSz || v.type == kExpandSz) && readableString(v, text)) {
        std::string out = v.type == kSz ? "sz:\"" : "expand_sz:\"";
        appendEscaped(out, text, true);
        return out + "\"";
    }
    if (v.type == kMultiSz && readableList(v, items)) {
        std::string out = "multi_sz:";
        for (size_t i = 0; i < items.size(); ++i) {
            out += i ? ",\"" : "\"";
            appendEscaped(out, items[i], true);
            out += '"';
        }
        return out;
    }
    // A number of the wrong length can't be shown as a dword; it drops to the hex form at the end,
    // which keeps its type and exact bytes.
    if (v.type == kDword && v.data.size() == 4) {
        std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<unsigned>(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24)));
        return buffer;
    }
    if (v.type == kQword && v.data.size() == 8) {
        unsigned long long n = 0;
        for (int i = 7; i >= 0; --i) n = (n << 8) | v.data[static_cast<size_t>(i)];
        std::snprintf(buffer, sizeof buffer, "qword:%016llx", n);
        return buffer;
    }
    if (v.type == kBinary) return "hex:" + hexBytes(v.data);
    std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(v.type));
    return buffer + hexBytes(v.data);
}

// A bad line is noted and skipped, and parsing goes on, so the result holds whatever could be
// read. Callers that write the hive back must check `intact` first. Empty text never enters the
// loop and gives an empty hive with nothing marked bad.
Hive parseHive(std::string_view text)
{
    Hive hive;
    Key* current = &hive.root;
    size_t lineNo = 0;
    auto bad = [&] {
        if (hive.intact) hive.firstBadLine = lineNo;
        hive.intact = false;
    };
    bool first = true;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            first = false;
            if (line != kMagic) bad();
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Searching from the right allows a ']' within a key name, which the writer doesn't
            // escape.
            size_t close = line.rfind(']');
            if (close == 0 || close == std::string_view::npos || close != line.size() - 1) {
                bad();
                current = nullptr;  // its values have nowhere to go
                continue;
            }
            current = &hive.root;
            std::string_view path = line.substr(1, close - 1);
            while (!path.empty()) {
                size_t sep = path.find('\\');
                std::u16string name;
                // A key's name never holds the path separator, escaped or not: such a key could not
                // be reached by its path.
                if (!unescape(path.substr(0, sep), name) || name.empty() || name.find(u'\\') != std::u16string::npos) {
                    bad();
                    current = nullptr;
                    break;
                }
                // Missing keys on the way down are created, so [A\B] works without an earlier [A],
                // and a repeated header continues the same key.
                auto& slot = current->subkeys[name];
                if (!slot) {
                    slot = std::make_unique<Key>();
                    slot->name = name;
                }
                current = slot.get();
                path = sep == std::string_view::npos ? std::string_view() : path.substr(sep + 1);
            }
            continue;
        }
        Value v;
        size_t pos = 0;
        if (line[0] == '@') {
            pos = 1;
        } else if (!readQuoted(line, pos, v.name) || v.name.empty()) {
            bad();
            continue;
        }
        // A well-formed value below a broken header also counts as bad, because `current` is null
        // there.
        if (pos >= line.size() || line[pos] != '=' || !parseValueData(line.substr(pos + 1), v) || !current) {
            bad();
            continue;
        }
        std::u16string name = v.name;
        // When a name appears twice under a key, the later line wins.
        current->values.insert_or_assign(name, std::move(v));
    }
    return hive;
}

std::string serializeHive(const Hive& hive)
{
    std::string out(kMagic);
    out += "\n";
    writeKey(out, hive.root, "");
    return out;
}

// The output has no magic line, so it is a fragment and not a complete hive. Backslashes in `path`
// stay separators.
std::string serializeKey(const Key& key, std::u16string_view path)
{
    std::string out, prefix;
    appendEscaped(prefix, path, false);
    writeKey(out, key, prefix);
    return out;
}

// Empty names are skipped, so leading, doubled and trailing separators don't matter. An empty path
// returns `from` itself, and a missing name returns null.
const Key* findKey(const Key& from, std::u16string_view path)
{
    const Key* key = &from;
    while (!path.empty()) {
        size_t sep = path.find(u'\\');
        std::u16string_view name = path.substr(0, sep);
        path = sep == std::u16string_view::npos ? std::u16string_view() : path.substr(sep + 1);
        if (name.empty()) continue;
        auto it = key->subkeys.find(name);
        if (it == key->subkeys.end()) return nullptr;
        key = it->second.get();
    }
    return key;
}

Key* findKey(Key& from, std::u16string_view path)
{
    // Casting const away is sound because `from` came in as a mutable key.
    return const_cast<Key*>(findKey(static_cast<const Key&>(from), path));
}

}  // namespace ps::registry
