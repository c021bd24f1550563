// CDataPool: copies in and out of the ring under the critical section; the waits poll the counters.
#include "data_pool.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "base/handle.h"
#include "debug_print.h"
#include "scanlink/scanlink.h"
#include "sync/event.h"
#include "sync/wait.h"

namespace {

constexpr uint32_t kMask = CDataPool::kRingSize - 1;
constexpr int32_t kNotYet = 258;  // the value of a wait's time-out
constexpr DWORD kPollMs = 100;
constexpr uint32_t kHandOver = 256u << 10;  // the piece of a put the reader may take before the rest

}  // namespace

CDataPool::CDataPool() : m_pBuf(new uint8_t[kRingSize])
{
    m_hDataTaken = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hDataPut = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The high bit of the spin count allocates the section's wait event in advance.
    if (!InitializeCriticalSectionAndSpinCount(&m_cs, 0x80000000u | 1024))
        DebugPrintA("Initialize Critical Section error: %d", static_cast<int>(GetLastError()));
}

CDataPool::~CDataPool()
{
    if (m_hDataTaken) CloseHandle(m_hDataTaken);
    if (m_hDataPut) CloseHandle(m_hDataPut);
    DeleteCriticalSection(&m_cs);
}

void CDataPool::SetDataSize(uint32_t bytes)
{
    m_allDataSize = bytes;
    DebugPrintA("\nCDataPool::SetDataSize (%d)", static_cast<int>(bytes));
}

void CDataPool::ResetPool()
{
    m_nIn = 0;
    m_nOut = 0;
}

void CDataPool::copyIn(uint32_t at, const uint8_t* bytes, uint32_t len)
{
    uint32_t p = at & kMask;
    uint32_t first = std::min(len, kRingSize - p);
    std::memcpy(&m_pBuf[p], bytes, first);
    std::memcpy(&m_pBuf[0], bytes + first, len - first);
}

void CDataPool::copyOut(uint32_t at, uint8_t* bytes, uint32_t len) const
{
    uint32_t p = at & kMask;
    uint32_t first = std::min(len, kRingSize - p);
    std::memcpy(bytes, &m_pBuf[p], first);
    std::memcpy(bytes + first, &m_pBuf[0], len - first);
}

uint32_t CDataPool::Put(const void* data, uint32_t len, uint32_t* put)
{
    EnterCriticalSection(&m_cs);
    uint32_t in = m_nIn, out = m_nOut, all = m_allDataSize;
    if (in >= all) {
        DebugPrintA("in (%d) >= m_allDataSize (%d) len = %d", static_cast<int>(in), static_cast<int>(all), static_cast<int>(len));
        if (out < all)
            DebugPrintA("out (%d) < m_allDataSize (%d) len = %d", static_cast<int>(out), static_cast<int>(all), static_cast<int>(len));
        LeaveCriticalSection(&m_cs);
        return 0;
    }
    LeaveCriticalSection(&m_cs);
    // A length beyond the ring would overwrite what it has not yet given out; the writer's
    // WaitForFreeLen keeps it within the room, and this keeps the copy inside the buffer.
    len = std::min(len, kRingSize);
    // The bytes from m_nIn on belong to the writer alone until the counter passes them, so the copy
    // needs no lock and the reader can take earlier bytes meanwhile; the section orders the counters.
    // A band is handed over in pieces, so the reader copies out the start of a band while the rest
    // is still coming in.
    auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t done = 0; done < len;) {
        uint32_t piece = std::min(kHandOver, len - done);
        copyIn(in + done, bytes + done, piece);
        done += piece;
        EnterCriticalSection(&m_cs);
        m_nIn = in + done;
        LeaveCriticalSection(&m_cs);
        SetEvent(m_hDataPut);
    }
    if (put) *put = len;
    return len;
}

int32_t CDataPool::Get(void* buf, uint32_t len, uint32_t* got)
{
    EnterCriticalSection(&m_cs);
    uint32_t out = m_nOut;
    LeaveCriticalSection(&m_cs);
    // The bytes before m_nIn are the reader's until m_nOut passes them (see Put).
    len = std::min(len, kRingSize);
    copyOut(out, static_cast<uint8_t*>(buf), len);
    EnterCriticalSection(&m_cs);
    m_nOut = out + len;
    LeaveCriticalSection(&m_cs);
    SetEvent(m_hDataTaken);
    if (got) *got = len;
    return 0;
}

int32_t CDataPool::WaitForDateLen(uint32_t len)
{
    uint32_t out = m_nOut, all = m_allDataSize;
    if (out >= all) {
        DebugPrintA("out (%d) >= m_allDataSize (%d) len = %d", static_cast<int>(out), static_cast<int>(all), static_cast<int>(len));
        return ScanLink_STATUS_EOF;
    }
    if (m_nIn - m_nOut >= len) return 0;
    // The poll ends early when the writer puts something.
    WaitForSingleObject(m_hDataPut, kPollMs);
    return m_nIn - m_nOut >= len ? 0 : kNotYet;
}

int32_t CDataPool::WaitForFreeLen(uint32_t len)
{
    uint32_t all = m_allDataSize;
    if (m_nIn >= all) {
        DebugPrintA("in (%d) >= m_allDataSize (%d)", static_cast<int>(m_nIn.load()), static_cast<int>(all));
        if (m_nOut >= all) return 0;
        WaitForSingleObject(m_hDataTaken, kPollMs);
        return kNotYet;
    }
    auto room = [this] { return m_nOut - m_nIn + kRingSize; };
    if (room() >= len) return 0;
    WaitForSingleObject(m_hDataTaken, kPollMs);
    return room() >= len ? 0 : kNotYet;
}

int32_t CDataPool::EndData()
{
    uint32_t all = m_allDataSize;
    DebugPrintA("in (%d)  out(%d) m_allDataSize (%d)", static_cast<int>(m_nIn.load()), static_cast<int>(m_nOut.load()),
                static_cast<int>(all));
    if (m_nIn >= all) return 0;
    uint32_t remaining = all - m_nIn;
    DebugPrintA("CDataPool::EndData BEGIN");
    std::vector<uint8_t> white(std::min(kWhiteChunk, remaining), 0xFF);
    while (remaining > 0) {
        uint32_t chunk = std::min(kWhiteChunk, remaining);
        DebugPrintA("CDataPool::EndData iLen = %d", static_cast<int>(chunk));
        while (WaitForFreeLen(chunk) != 0) {}
        uint32_t put = 0;
        Put(white.data(), chunk, &put);
        remaining -= chunk;
    }
    DebugPrintA("CDataPool::EndData END");
    return 0;
}
