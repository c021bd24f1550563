// A registry hive in memory and its human-readable file form.
//
// The file is UTF-8 text:
//   PrintSuite Registry Hive 1
//   [Software\Vendor\Standard TCP/IP Port]     one header per key, the full path below the hive root
//   @=sz:"default value"                       the default value (empty name)
//   "Port"=dword:0000238c
//   "Hosts"=multi_sz:"a","b"
//   "Big"=qword:0000000000000005
//   "Blob"=hex(3):01,02,ff                     any type as raw bytes: hex(<type in hex>)
// Text in names and strings is written as is, except "%", '"', control characters and unpaired
// surrogates, which become %XXXX (the UTF-16 unit in hex). A key header ends at the last "]" of its
// line. Strings and lists are written readably only when that gives back the exact stored bytes;
// anything else is written as hex, so every type round-trips byte for byte.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "base/case_map.h"

namespace ps::registry {

struct LessNoCase {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const { return compareNoCase(a, b) < 0; }
};

struct Value {
    std::u16string name;  // the case it was created with
    DWORD type = 0;
    std::vector<uint8_t> data;
};

struct Key {
    std::u16string name;
    std::map<std::u16string, std::unique_ptr<Key>, LessNoCase> subkeys;  // sorted case-insensitively
    std::map<std::u16string, Value, LessNoCase> values;
};

struct Hive {
    Key root;
    // False when some line could not be read: the hive is then read as far as it goes, but never
    // written back, so nothing in the file is lost to an update.
    bool intact = true;
    size_t firstBadLine = 0;  // 1-based, when not intact
};

Hive parseHive(std::string_view text);
std::string serializeHive(const Hive& hive);

// The file form of one key and everything below it, its headers starting with `path`.
std::string serializeKey(const Key& key, std::u16string_view path);

// One value as it appears in the file after "=" ("dword:00000005", "sz:\"text\"", "hex(3):01,02").
std::string formatValue(const Value& value);

// Walks a path of "\"-separated names below `from` (empty names are skipped); null when missing.
const Key* findKey(const Key& from, std::u16string_view path);
Key* findKey(Key& from, std::u16string_view path);

}  // namespace ps::registry
