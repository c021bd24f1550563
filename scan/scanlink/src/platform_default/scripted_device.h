// A device whose transport is a script in memory: reads are served from queued bytes, writes are
// recorded. The parser's tests and its fuzz target run whole job streams through it.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "scan_device.h"

namespace mvScanApi {

class ScriptedScanDevice : public ScanDevice {
public:
    bool Open() override { return m_open = true; }
    bool Close() override
    {
        bool was = m_open;
        m_open = false;
        return was;
    }
    bool IsOpen() override { return m_open; }
    bool IsConnected() override { return m_open; }
    bool IsValid() override { return m_open; }
    // Up to `length` queued bytes; a read with nothing left fails as a silent device's read times out.
    bool Read(void* buffer, uint32_t length, uint32_t* count, DWORD) override
    {
        size_t n = std::min<size_t>(length, m_input.size() - m_at);
        if (n == 0 && length > 0) {
            *count = 0;
            m_LastError = kReadFailed;
            return false;
        }
        std::memcpy(buffer, m_input.data() + m_at, n);
        m_at += n;
        *count = static_cast<uint32_t>(n);
        return true;
    }
    bool Write(const void* buffer, uint32_t length, uint32_t* count, DWORD) override
    {
        auto bytes = static_cast<const uint8_t*>(buffer);
        m_writes.emplace_back(bytes, bytes + length);
        *count = length;
        return true;
    }
    bool SetTimeout(ULONG, ULONG, ULONG) override { return true; }
    bool RestoreTimeout() override { return true; }
    void FlushInput() override { m_at = m_input.size(); }
    uint32_t GetTotalRead() override { return static_cast<uint32_t>(m_at); }

    void queue(const std::vector<uint8_t>& bytes) { m_input.insert(m_input.end(), bytes.begin(), bytes.end()); }
    void queue(const uint8_t* bytes, size_t size) { m_input.insert(m_input.end(), bytes, bytes + size); }

    bool m_open = true;
    std::vector<uint8_t> m_input;
    size_t m_at = 0;
    std::vector<std::vector<uint8_t>> m_writes;
};

}  // namespace mvScanApi
