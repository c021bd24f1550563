// GetRespond_K on arbitrary pipe bytes: lock and unlock replies, status blocks and the reply data that
// follows them must end in a reply code, with no read or write outside the buffers.
//
// Input: byte 0 picks the message whose reply is read; the rest is a list of transfers, each a 16-bit
// little-endian length and its bytes (a length with the top bit set is a stream failure instead).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "fs/test_root.h"
#include "memory_stream.h"
#include "platform_k/scanner_k.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A reply is a few kilobytes at most; longer inputs only repeat them.
    if (size < 1 || size > (1u << 20)) return 0;
    static ps::fs::ScopedTestRoot root;
    static CTScanner_K scanner;
    namespace wire = scanlink::wire_k;
    static const uint32_t messages[] = {wire::kMsgLock,         wire::kMsgCheckVersion, wire::kMsgUnlock,
                                        wire::kMsgInquiry,      wire::kMsgPaperDetected, wire::kMsgGetConfig,
                                        wire::kMsgSetConfig,    wire::kMsgCreateCamera,  wire::kMsgWindowAdd,
                                        wire::kMsgWindowOrder,  wire::kMsgScanBegin,     wire::kMsgRequestHeader,
                                        wire::kMsgScanRequestStop, wire::kMsgScanEnd,    wire::kMsgRequestImage};
    auto stream = std::make_unique<CMemoryStream>();
    stream->queueScript(data + 1, size - 1);
    scanner.m_stream = std::move(stream);
    scanner.GetRespond_K(messages[data[0] % std::size(messages)]);
    return 0;
}
