// A scripted in-memory transport for the platform tests and fuzz targets: reads are served from
// replies queued in order (each reply is one device transfer, handed out in pieces as the caller
// asks), writes are recorded, and any step may instead fail with a status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "stream.h"

class CMemoryStream : public ITStream {
public:
    int32_t Open(const char*) override { return m_openResult; }
    int32_t Read(void* buf, int32_t len, int32_t* actual) override;
    int32_t Write(const void* buf, int32_t len, int32_t* actual) override;
    int32_t Close() override { return 0; }
    int32_t SetTimeout(int32_t seconds) override
    {
        m_timeout = seconds;
        return 0;
    }

    // One device transfer for later reads.
    void queueReply(std::vector<uint8_t> bytes);
    // The next read (or write) fails with this status instead.
    void failNextRead(int32_t status);
    void failNextWrite(int32_t status);
    // The fuzz targets' script of reads: transfers one after the other, each a 16-bit little-endian
    // length and that many bytes (fewer where the script ends); a length with the top bit set is instead
    // a read failing with the status in its low bits.
    void queueScript(const uint8_t* data, size_t size);
    // Every write so far, one entry per call.
    std::vector<std::vector<uint8_t>> writes() const;

    int32_t m_openResult = 0;
    int32_t m_timeout = 0;
    // A read with nothing queued: 14, as a silent device's read times out.
    int32_t m_emptyResult = 14;

private:
    struct Step {
        std::vector<uint8_t> bytes;
        size_t taken = 0;
        int32_t failure = 0;
    };
    mutable std::mutex m_lock;
    std::deque<Step> m_replies;
    std::deque<int32_t> m_writeFailures;
    std::vector<std::vector<uint8_t>> m_writes;
};
