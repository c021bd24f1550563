// uidemo's lines on standard output: one flushed line per event, so a script or a test can follow it.
#pragma once

#include "afx/string.h"

namespace uidemo {

[[gnu::format(printf, 1, 2)]] void report(const char* format, ...);
// The UTF-8 form of a window text, for %s.
std::string utf8(const CString& text);

}  // namespace uidemo
