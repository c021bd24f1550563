// Reads arbitrary bytes as a request and a reply frame header and as another process's window record:
// a header reads or is refused, a record reads or is refused, and no read leaves the bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "window_frames.h"
#include "window_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Records hold a line per top-level window; 64 KiB is hundreds of windows.
    if (size > (64u << 10)) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    using namespace ps::ui::detail::link;
    if (size >= sizeof(RequestHeader))
        if (auto request = decodeRequestHeader(data); request && request->payloadSize > kMaxPayload) std::abort();
    if (size >= sizeof(ReplyHeader))
        if (auto reply = decodeReplyHeader(data); reply && reply->payloadSize > kMaxPayload) std::abort();
    // The record of process 1234: any window it lists must belong to that process.
    if (auto record = parseRecord(bytes, 1234))
        for (auto& w : record->windows)
            if ((reinterpret_cast<uintptr_t>(w.hwnd) >> 32) != 1234) std::abort();
    return 0;
}
