// GetRespond_N and Read_N on arbitrary device bytes: every reply must end in a reply code, with no
// read or write outside the reply and image buffers.
//
// Input: byte 0 picks the message read, byte 1 the scanner's state bits (stop outstanding, USB, device
// abort already seen); the rest is a list of transfers, each a 16-bit little-endian length and its bytes
// (a length with the top bit set is a stream failure instead).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fs/test_root.h"
#include "memory_stream.h"
#include "platform_n/scanner_n.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A job's replies are a few hundred kilobytes at most; longer inputs only repeat them.
    if (size < 2 || size > (1u << 20)) return 0;
    static ps::fs::ScopedTestRoot root;
    static CTScanner_N scanner;
    static const int32_t messages[] = {Msg_LockScanResource_N, Msg_UnLockScanResource_N, Msg_GetPaperDetected_N,
                                       Msg_GetJobSetting_N,    Msg_SetJobSetting_N,      Msg_ScanBegin_N,
                                       Msg_ScanEnd_N,          Msg_RequestImage_N,       Msg_Status_N};
    auto stream = std::make_unique<CMemoryStream>();
    stream->queueScript(data + 2, size - 2);
    scanner.m_stream = std::move(stream);
    scanner.m_Cancel_N = data[1] & 1;
    scanner.m_bUSB = (data[1] >> 1) & 1;
    scanner.m_bAbortScan = (data[1] >> 2) & 1;
    scanner.GetRespond_N(messages[data[0] % std::size(messages)]);
    // Whatever is left goes through the chunked reader as image bytes of the announced size, capped.
    uint32_t want = std::min<uint32_t>(scanner.m_nImageSize_N, 1u << 18);
    std::vector<uint8_t> band(want);
    uint32_t got = 0;
    scanner.Read_N(band.data(), want, &got);
    if (got > want) __builtin_trap();
    return 0;
}
