// GetImageData_N on arbitrary device bytes: every image exchange must end in a reply code, with every
// band inside its page buffer and every fitted page inside its window.
//
// Input: byte 0 picks the resolution, byte 1 the colour mode (bits 0-1) and the source (bits 2-3),
// bytes 2 and 3 the window's width and rows (1 to 64 pixels each, so pages stay small); the rest is a
// list of transfers, each a 16-bit little-endian length and its bytes (a length with the top bit set is
// a stream failure instead).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "clock/time.h"
#include "fs/test_root.h"
#include "memory_stream.h"
#include "platform_n/scanner_n.h"

namespace {

// Past the input the device is gone and the user gives up: the waits for a silent device are long
// (thousands of rounds) and teach nothing new.
class InputStream : public CMemoryStream {
public:
    explicit InputStream(CTScanner_N& scanner) : scanner_(scanner) { m_emptyResult = 12; }
    int32_t Read(void* buf, int32_t len, int32_t* actual) override
    {
        int32_t result = CMemoryStream::Read(buf, len, actual);
        if (result == m_emptyResult) scanner_.m_bStop = 1;
        return result;
    }

private:
    CTScanner_N& scanner_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A few pages of small windows; longer inputs only repeat their bands.
    if (size < 4 || size > (1u << 18)) return 0;
    static ps::fs::ScopedTestRoot root;
    // The busy and manual-duplex waits take no real time.
    static bool clock = (ps::clock::useVirtual(0, ps::clock::Mode::Auto), true);
    (void)clock;
    static const int32_t resolutions[] = {75, 150, 200, 300, 600, 1200};
    // One scanner for the run (making one reads the configuration and binds the image library); each
    // input starts it as a job would.
    static CTScanner_N& scanner = *new CTScanner_N;
    scanner.m_pool.Clear();
    scanner.m_bAbortScan = 0;
    scanner.m_nLastError = 0;
    scanner.m_bStop = 0;
    scanner.m_Cancel_N = 0;
    scanner.m_iPushStatus = 13;
    scanner.m_PageNum = 0;
    scanner.m_nImageSize_N = 0;
    scanner.m_ImageDataHeader = {};
    scanner.m_nPercent = scanner.m_nPercent1 = 0;
    auto stream = std::make_unique<InputStream>(scanner);
    stream->queueScript(data + 4, size - 4);
    scanner.m_stream = std::move(stream);
    const int32_t res = resolutions[data[0] % 6];
    const int32_t width = 1 + data[2] % 64, rows = 1 + data[3] % 64;
    scanner.SetScanParameter(res, res, data[1] & 3, 0, 0, width * 1200 / res + 1, rows * 1200 / res + 1, 0, 1 + ((data[1] >> 2) & 3));
    scanner.m_state = State_Start;
    scanner.GetImageData_N();
    return 0;
}
