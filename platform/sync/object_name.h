// Names of named kernel objects: the "Local\" and "Global\" namespaces.
#pragma once

#include <optional>
#include <string>

#include "base/types.h"

namespace ps::sync {

struct ObjectName {
    bool global = false;
    std::u16string name;  // without its namespace prefix; never empty, never holds "\"

    std::u16string key() const { return (global ? u"Global\\" : u"Local\\") + name; }
};

// The namespace and name of a caller's object name. nullopt with the last error set when the name is
// malformed: a further "\" (ERROR_PATH_NOT_FOUND) or longer than MAX_PATH (ERROR_FILENAME_EXCED_RANGE).
// A null or empty name is not an error: the caller creates an unnamed object (check `name` first).
std::optional<ObjectName> parseObjectName(std::u16string_view text);

}  // namespace ps::sync
