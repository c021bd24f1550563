// The driver's text conversions, all through the system code page.
#include "text_convert.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"

namespace driver {

int AnsiToWide(const char* text, WCHAR (&out)[128])
{
    std::fill(std::begin(out), std::end(out), 0);
    // A null text gives 0 characters, but the buffer is already cleared, so callers still get an
    // empty string.
    if (!text)
        return 0;
    // With an explicit length the call writes no terminator, so the cleared buffer supplies it.
    // Text past 127 bytes is cut, which can split a double-byte character.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(strnlen(text, 127)), out, 127);
    out[127] = 0;
    return std::max(n, 0);
}

int WideToAnsiBuffer(const WCHAR* text, char* out, int size)
{
    if (!out)
        return 0;
    const std::string ansi = text ? WideToAnsi(ps::wview(text)) : std::string();
    if (size < 1)
        size = static_cast<int>(ansi.size()) + 1;
    // With size 5 and a 7-byte text, 4 bytes are copied and the NUL lands in out[4].
    const int written = std::min(static_cast<int>(ansi.size()), size - 1);
    std::memcpy(out, ansi.data(), written);
    out[written] = 0;
    return written;
}

void CopyWideBounded(WCHAR* out, const WCHAR* text, size_t size)
{
    if (!out || size == 0)
        return;
    // Stopping while n + 1 is below size keeps one place for the closing zero.
    size_t n = 0;
    if (text)
        while (n + 1 < size && text[n])
            ++n;
    std::copy(text, text + n, out);
    std::fill(out + n, out + size, 0);
}

std::string WideToAnsi(std::u16string_view text)
{
    if (text.empty())
        return {};
    // The first call only measures; the second fills a string of exactly that size.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::max(n, 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace driver
