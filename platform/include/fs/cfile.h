// C library stream opens by Windows name, for code that reads and writes files with stdio.
#pragma once

#include <cstdio>

#include "base/types.h"

extern "C" {
// Modes as fopen's ("r", "w", "a", "+", "b", "t"; "x" for exclusive create). Write modes refuse a
// read-only file. Null with errno and the last error set on failure.
FILE* _wfopen(LPCWSTR name, LPCWSTR mode);
}

namespace ps::fs {

// fopen of a UTF-8 Windows name ("C:\\Temp\\log.txt").
FILE* fopenWindows(const char* name, const char* mode);

}  // namespace ps::fs
