// The L_RGB stream reader (GetImageData_L_RGB with its page and block parsers and page delivery) over
// arbitrary payload sequences, and the status text table over arbitrary text: every stream must end
// with a result, and nothing may be read or written outside the buffers.
//
// Input: byte 0 picks the job: bit 0 colour, bit 1 the 100-dpi mode, bit 2 turned pages, bit 3 the
// feeder, bit 4 a window right of the page's left edge, bit 7 raw device bytes. The rest is either raw
// device bytes (headers included) or messages of: 2 bytes payload length (little-endian), 1 byte
// (bit 0: the stream's end mark, bit 1: a message other than image data), then the payload.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fs/test_root.h"
#include "memory_stream.h"
#include "platform_l/lrgb_text.h"
#include "platform_l/scanner_l.h"
#include "scanlink/platform_l_rgb_wire.h"

namespace wire = scanlink::wire_l_rgb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16)) return 0;
    static ps::fs::ScopedTestRoot root;
    const uint8_t flags = data[0];
    const int32_t status = scanlink::lrgb::statusReply(std::string_view(reinterpret_cast<const char*>(data), size),
                                                       flags & 8, flags & 1);
    if (status < 2 || status > 12) __builtin_trap();

    // One scanner for the whole run (its pool's folder made once); every stream starts its pages anew.
    static CTScanner_L scanner;
    auto owned = std::make_unique<CMemoryStream>();
    CMemoryStream* stream = owned.get();
    scanner.m_stream = std::move(owned);
    scanner.SetScanParameter(flags & 2 ? 100 : 48, 0, flags & 1 ? 2 : 1, flags & 16 ? 200 : 0, flags & 16 ? 100 : 0, 400, 500, 0,
                             flags & 8 ? 3 : 0);
    scanner.m_b100Dpi = flags & 2 ? 1 : 0;
    scanner.m_nDeviceRes = 200;
    scanner.m_bHorizontal = flags & 4 ? 1 : 0;
    scanner.m_sharpLen = {1, 1, 1, 1};
    scanner.m_InTotalSize = 0;
    // Pages collected whole stay small, so that a page block claiming a huge page costs little.
    scanner.m_nMaxPageBuffer = 1 << 20;
    if (flags & 0x80) {
        stream->queueReply({data + 1, data + size});
    } else {
        for (size_t at = 1; at + 3 <= size;) {
            const size_t length = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 3);
            const uint8_t kind = data[at + 2];
            std::vector<uint8_t> header(wire::kHeaderSize);
            wire::putHeader(header.data(), kind & 2 ? wire::kMsgStatus : wire::kMsgImageData, static_cast<uint32_t>(length),
                            kind & 1 ? wire::kStreamEnd : 0);
            stream->queueReply(header);
            if (length) stream->queueReply({data + at + 3, data + at + 3 + length});
            at += 3 + length;
        }
    }
    const int32_t result = scanner.GetImageData_L_RGB();
    if (result != 2 && result != 5 && result != 12 && result != 17) __builtin_trap();
    return 0;
}
