// The system modules built into the platform: their exports come from a table, never from disk.
#pragma once

#include <string_view>
#include <vector>

#include "module/builtin.h"
#include "module/library.h"

namespace ps::module {

struct BuiltinModule {
    std::u16string_view fileName;  // lower-case, as System32 holds it
    const BuiltinExport* exports;
    size_t count;
    BuiltinPresence present = nullptr;  // null: always there with every export
};

// The built-in module a file name (with or without ".dll") stands for, or null.
const BuiltinModule* findBuiltin(std::u16string_view fileName);

// Every built-in module: the loader's own and those other libraries added.
std::vector<const BuiltinModule*> allBuiltins();

}  // namespace ps::module
