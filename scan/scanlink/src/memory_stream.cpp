// CMemoryStream: the scripted transport.
#include "memory_stream.h"

#include <algorithm>
#include <cstring>

// Plays back a script of steps as if a device answered, and keeps a copy of what was written.
// Replies and read failures share one queue, so Read meets them in the order they were queued;
// write failures wait in a queue of their own. m_lock guards the queues and the records, and Write
// takes m_writeLock before it.
int32_t CMemoryStream::Read(void* buf, int32_t len, int32_t* actual)
{
    std::lock_guard lock(m_lock);
    if (actual) *actual = 0;
    if (m_replies.empty()) return m_emptyResult;
    Step& step = m_replies.front();
    if (step.failure != 0) {
        int32_t failure = step.failure;
        m_replies.pop_front();
        return failure;
    }
    // A read never runs on into the next reply: of 10 queued bytes a read of 4 leaves 6, and a
    // read of 100 then gets just those 6 with result 0. A negative len counts as 0.
    size_t n = std::min<size_t>(static_cast<size_t>(std::max(len, 0)), step.bytes.size() - step.taken);
    if (n > 0) std::memcpy(buf, step.bytes.data() + step.taken, n);
    step.taken += n;
    if (step.taken == step.bytes.size()) m_replies.pop_front();
    if (actual) *actual = static_cast<int32_t>(n);
    return 0;
}

int32_t CMemoryStream::Write(const void* buf, int32_t len, int32_t* actual)
{
    std::lock_guard writing(m_writeLock);
    std::lock_guard lock(m_lock);
    if (actual) *actual = 0;
    if (!m_writeFailures.empty()) {
        int32_t failure = m_writeFailures.front();
        m_writeFailures.pop_front();
        return failure;
    }
    auto* bytes = static_cast<const uint8_t*>(buf);
    m_writes.emplace_back(bytes, bytes + std::max(len, 0));
    if (actual) *actual = len;
    return 0;
}

void CMemoryStream::queueReply(std::vector<uint8_t> bytes)
{
    std::lock_guard lock(m_lock);
    m_replies.push_back({std::move(bytes), 0, 0});
}

void CMemoryStream::failNextRead(int32_t status)
{
    std::lock_guard lock(m_lock);
    m_replies.push_back({{}, 0, status});
}

void CMemoryStream::queueScript(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 2 <= size;) {
        // The bytes 03 00 announce a transfer of 3 bytes, while 0E 80 gives 0x800E, a read failing
        // with status 14. A single byte left at the end is ignored.
        const uint16_t length = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        if (length & 0x8000) {
            failNextRead(length & 0x7FFF);
            continue;
        }
        const size_t n = std::min<size_t>(length, size - at);
        queueReply(std::vector<uint8_t>(data + at, data + at + n));
        at += n;
    }
}

void CMemoryStream::failNextWrite(int32_t status)
{
    std::lock_guard lock(m_lock);
    m_writeFailures.push_back(status);
}

std::vector<std::vector<uint8_t>> CMemoryStream::writes() const
{
    std::lock_guard lock(m_lock);
    return m_writes;
}
