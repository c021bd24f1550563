// The one conversion between UTF-8 ("ANSI" text here) and UTF-16, and the platform's code-page calls.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

extern "C" {
// Every code page is UTF-8. Invalid input becomes U+FFFD (or fails with 1113 under MB_ERR_INVALID_CHARS).
// A count of -1 takes the text up to and including its terminator. A zero output size asks for the size.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, LPBOOL usedDefault);
}

namespace ps {

std::u16string to_utf16(std::string_view utf8);
std::string to_utf8(std::u16string_view utf16);

// Length of a NUL-terminated wide string (0 for null).
size_t wlen(const WCHAR* s);

// A wide string view of a possibly null C string.
inline std::u16string_view wview(const WCHAR* s) { return s ? std::u16string_view(s, wlen(s)) : std::u16string_view(); }

}  // namespace ps
