// The quoted strings of the window system's text scripts (resource scripts and UI scripts): UTF-8
// between double quotes, with the escapes \\ \" \n \r \t and \u{HEX}.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ps::ui::script_text {

// Reads the string whose opening quote is just before `at`; `at` ends after its closing quote. The
// text with its escapes resolved, or nullopt with what is wrong in *error.
std::optional<std::string> readQuoted(std::string_view line, size_t& at, std::string* error);

}  // namespace ps::ui::script_text
