// SimpleReq and SetScanInfo on arbitrary device bytes: every 8-byte reply, short or cut, must end in a
// status, with no read or write outside the reply.
//
// Input: byte 0 picks the command (the scan-info exchange or one of SimpleReq's ids); the rest is a
// list of transfers, each a 16-bit little-endian length and its bytes (a length with the top bit set is
// a stream failure instead).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "fs/test_root.h"
#include "memory_stream.h"
#include "platform_c/scanner_c.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16)) return 0;
    static ps::fs::ScopedTestRoot root;
    static CTScanner_C scanner;
    // 0x21 is the scan-info exchange; the others go through SimpleReq, 0x33 among them as an id it refuses.
    static const uint8_t commands[] = {0x21, 0x20, 0x30, 0x22, 0x12, 0x46, 0x52, 0x33};
    auto stream = std::make_unique<CMemoryStream>();
    stream->queueScript(data + 1, size - 1);
    scanner.m_stream = std::move(stream);
    scanner.m_ScannerState = StateC_Open;
    const uint8_t command = commands[data[0] % std::size(commands)];
    if (command == 0x21) scanner.SetScanInfo();
    else scanner.SimpleReq(command);
    return 0;
}
