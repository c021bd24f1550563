// The table through which a module lets GetProcAddress bind its exports by ordinal.
#pragma once

#include "base/types.h"

// A module bound by ordinal exports an array of these under the name kOrdinalTableSymbol, in C
// linkage, ended by an entry with ordinal 0: each ordinal names one of the module's own exports.
struct PsOrdinalExport {
    WORD ordinal;
    const char* name;
};

inline constexpr const char* kOrdinalTableSymbol = "PsOrdinalExports";
