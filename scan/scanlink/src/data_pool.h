// The in-memory pool: a 32 MiB ring between the scan thread (writer) and the caller (reader).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/types.h"
#include "sync/critical_section.h"

class CDataPool {
public:
    static constexpr uint32_t kRingSize = 1u << 25;  // positions are the counters' low 25 bits
    static constexpr uint32_t kWhiteChunk = 8u << 20;

    CDataPool();
    virtual ~CDataPool();
    CDataPool(const CDataPool&) = delete;
    CDataPool& operator=(const CDataPool&) = delete;

    void SetDataSize(uint32_t bytes);
    void ResetPool();
    // The writer calls WaitForFreeLen first; the reader WaitForDateLen.
    uint32_t Put(const void* data, uint32_t len, uint32_t* put);
    int32_t Get(void* buf, uint32_t len, uint32_t* got);
    // 0 when len bytes can be taken, 258 not yet, 5 when the page has been taken completely.
    int32_t WaitForDateLen(uint32_t len);
    // 0 when len bytes can be put, 258 not yet.
    int32_t WaitForFreeLen(uint32_t len);
    // Completes the page with 0xFF, in pieces the ring can hold.
    int32_t EndData();

    std::unique_ptr<uint8_t[]> m_pBuf;
    // Copy len bytes to or from the ring at counter position at, wrapping at its end.
    void copyIn(uint32_t at, const uint8_t* bytes, uint32_t len);
    void copyOut(uint32_t at, uint8_t* bytes, uint32_t len) const;
    std::atomic<uint32_t> m_nIn{0};
    std::atomic<uint32_t> m_nOut{0};
    HANDLE m_hDataTaken = nullptr;
    HANDLE m_hDataPut = nullptr;
    CRITICAL_SECTION m_cs;
    std::atomic<uint32_t> m_allDataSize{0};
};
