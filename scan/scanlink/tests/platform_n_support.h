// What the platform-N tests share: replies as a device sends them, and a scanner on a scripted stream.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "memory_stream.h"
#include "platform_n/scanner_n.h"
#include "scanlink/platform_n_wire.h"

namespace scanlink::test {

namespace wire = scanlink::wire_n;

// A header with its payload; `length` replaces the header's length field when given.
inline std::vector<uint8_t> replyN(uint16_t word, std::vector<uint8_t> payload = {}, int64_t length = -1,
                                   uint32_t magic = wire::kMagic)
{
    std::vector<uint8_t> bytes(wire::kHeaderSize);
    wire::putHeader(bytes.data(), word, length < 0 ? static_cast<uint32_t>(payload.size()) : static_cast<uint32_t>(length));
    ps::put_le32(bytes.data(), magic);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

struct BandN {
    uint8_t dataType = 0;
    uint8_t percent = 0;
    uint32_t rows = 0;
    uint32_t pixelsPerRow = 0;
};

// An image reply announcing `dataBytes` image bytes after its 20-byte header.
inline std::vector<uint8_t> imageReplyN(uint16_t word, BandN band, uint64_t dataBytes)
{
    std::vector<uint8_t> header(wire::kImageHeaderSize, 0);
    header[wire::kImageDataType] = band.dataType;
    header[wire::kImagePercent] = band.percent;
    ps::put_le32(&header[wire::kImageNumberOfRows], band.rows);
    ps::put_le32(&header[wire::kImagePixelsPerRow], band.pixelsPerRow);
    ps::put_le32(&header[wire::kImagePixelsPerRowPadded], band.pixelsPerRow);
    return replyN(word, header, static_cast<int64_t>(wire::kImageHeaderSize + dataBytes));
}

inline std::vector<uint8_t> abortMessageN(uint16_t word, uint32_t cause)
{
    std::vector<uint8_t> payload(wire::kAbortPayloadSize, 0);
    ps::put_le32(payload.data(), cause);
    return replyN(word, payload);
}

// A scripted stream whose numbered read first runs a hook (the test's look at the other thread).
class GatedStream : public CMemoryStream {
public:
    int32_t Read(void* buf, int32_t len, int32_t* actual) override
    {
        if (m_reads++ == m_gateAt && m_gate) m_gate();
        return CMemoryStream::Read(buf, len, actual);
    }
    int m_reads = 0;
    int m_gateAt = -1;
    std::function<void()> m_gate;
};

// A scanner opened on a scripted stream; `stream` stays owned by the scanner.
struct MemoryScanner {
    explicit MemoryScanner(bool usb = true)
    {
        auto owned = std::make_unique<GatedStream>();
        stream = owned.get();
        scanner.m_stream = std::move(owned);
        scanner.m_bUSB = usb ? 1 : 0;
        scanner.m_state = State_Open;
    }
    CTScanner_N scanner;
    GatedStream* stream = nullptr;

    // The opcodes of the requests written so far.
    std::vector<int> opcodes() const
    {
        std::vector<int> out;
        for (const auto& w : stream->writes())
            out.push_back(w.size() >= wire::kHeaderSize ? ps::le16(&w[wire::kHeaderWord]) : -1);
        return out;
    }
};

}  // namespace scanlink::test
