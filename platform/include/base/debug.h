// Debug output: a per-process sink that tests can read, mirrored by PRINTSUITE_DEBUG_OUT=stderr|<host file>.
#pragma once

#include <string>

#include "base/types.h"

extern "C" {
void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);
}

namespace ps::debug {

// Appends raw UTF-8 text to the sink (and its mirror, one write per call).
void write(std::string_view text);

// Everything written since the last clear, as UTF-8 (at most the last 16 MiB or so).
std::string contents();
void clear();

}  // namespace ps::debug
