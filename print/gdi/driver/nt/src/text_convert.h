// Conversions between the system code page and wide text for the driver's fixed-size text fields.
#pragma once

#include <string>

#include "base/types.h"

namespace driver {

// ANSI to wide into `out` (128 characters, the last one always 0); the characters written.
int AnsiToWide(const char* text, WCHAR (&out)[128]);

// Wide to ANSI into a buffer of `size` bytes, NUL-terminated at size - 1 at the latest; a size below 1
// means the text's length plus 1 (the caller's buffer must then hold that). The bytes written.
int WideToAnsiBuffer(const WCHAR* text, char* out, int size);

// Copies at most size - 1 characters and zero-fills the rest of the `size` characters.
void CopyWideBounded(WCHAR* out, const WCHAR* text, size_t size);

// Plain conversion in the system code page.
std::string WideToAnsi(std::u16string_view text);

}  // namespace driver
