// A small JSON reader for the WLAN settings file: values as a tree, checked as they are read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ps::wlan {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // UTF-8
    std::vector<JsonValue> items;
    // An object's members in file order, names and values side by side; a repeated name is refused.
    std::vector<std::string> names;
    std::vector<JsonValue> values;

    const JsonValue* member(std::string_view name) const;
};

// The whole text as one value; nullopt with `why` (the fault and its byte offset) when it is not
// JSON, or nests deeper than 32 levels.
std::optional<JsonValue> parseJson(std::string_view text, std::string* why);

}  // namespace ps::wlan
