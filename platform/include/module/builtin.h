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

// An export table row: a function under its own name. Through a data pointer, as GetProcAddress
// hands it out; the caller casts back to the real type.
template <class F>
FARPROC exportEntry(F* function)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}
#define PS_BUILTIN_EXPORT(name) ::ps::module::BuiltinExport{#name, ::ps::module::exportEntry(&name)}

// Whether a built-in module (exportName null) or one of its exports is there at the moment: a module
// that stands for an optional system component asks its settings, and the loader answers a module
// that is not there with ERROR_MOD_NOT_FOUND and an export that is not there with ERROR_PROC_NOT_FOUND.
using BuiltinPresence = bool (*)(const char* exportName);

// Adds (or replaces) a built-in module under its System32 file name, lower-case ("user32.dll").
// The table must live as long as the process.
void addBuiltinModule(std::u16string_view fileName, const BuiltinExport* exports, size_t count,
                      BuiltinPresence present = nullptr);
// Takes an added module away again: loading it fails as for a file that is not there. Handles already
// given out stay valid; adding the module again brings it back.
void removeBuiltinModule(std::u16string_view fileName);

}  // namespace ps::module
