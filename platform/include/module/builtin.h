// System modules whose functions live in another platform library: that library adds its module's
// export table when it is loaded, so LoadLibraryW and GetProcAddress find them by name.
#pragma once

#include <cstddef>
#include <string_view>

#include "module/library.h"

namespace ps::module {

struct BuiltinExport {
    const char* name;
    FARPROC function;
};

// Adds (or replaces) a built-in module under its System32 file name, lower-case ("user32.dll").
// The table must live as long as the process.
void addBuiltinModule(std::u16string_view fileName, const BuiltinExport* exports, size_t count);

}  // namespace ps::module
