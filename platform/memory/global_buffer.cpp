// GlobalBuffer: the lock taken at allocation is given back, and the block freed, by its one owner.
#include "memory/global_buffer.h"

#include <algorithm>
#include <utility>

#include "block_table.h"
#include "memory/global_memory.h"

namespace ps::memory {

// Ties a locked global block to one owner: allocate locks it right after GlobalAlloc, reset
// unlocks and frees it, and a move hands all four fields over and leaves the source cleared.
GlobalBuffer::GlobalBuffer(GlobalBuffer&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

GlobalBuffer& GlobalBuffer::operator=(GlobalBuffer&& other) noexcept
{
    if (this != &other) {
        // The block held so far is given back first; the self-test above keeps this from freeing
        // the very block being assigned.
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

GlobalBuffer GlobalBuffer::allocate(UINT flags, size_t bytes)
{
    GlobalBuffer buffer;
    // At least one byte, because a movable block of 0 bytes has no memory and GlobalLock would
    // fail on it.
    HGLOBAL handle = GlobalAlloc(flags, std::max<size_t>(bytes, 1));
    if (!handle) return buffer;
    auto* data = static_cast<uint8_t*>(GlobalLock(handle));
    if (!data) {
        GlobalFree(handle);
        return buffer;
    }
    buffer.handle_ = handle;
    buffer.data_ = data;
    buffer.size_ = buffer.capacity_ = bytes;
    return buffer;
}

GlobalBuffer GlobalBuffer::zeroed(size_t bytes)
{
    GlobalBuffer buffer = allocate(GPTR, bytes);
    // When the fixed allocation yields nothing, a movable one is tried.
    return buffer.empty() ? allocate(GHND, bytes) : std::move(buffer);
}

bool GlobalBuffer::resize(size_t bytes)
{
    if (empty() || bytes > capacity_) return false;
    // No memory moves, so data_ stays valid and the size can rise again up to capacity_.
    size_ = bytes;
    return true;
}

void GlobalBuffer::reset()
{
    if (handle_) {
        GlobalUnlock(handle_);
        GlobalFree(handle_);
    }
    handle_ = nullptr;
    data_ = nullptr;
    size_ = capacity_ = 0;
}

bool GlobalBuffer::reallocate(size_t bytes)
{
    // Freed before the new allocation, so the old contents are lost even if that fails.
    reset();
    *this = zeroed(bytes);
    return !empty();
}

size_t liveGlobalBlocks()
{
    auto& table = BlockTable::instance();
    std::lock_guard guard(table.lock);
    return table.countIf([](const Block& b) { return b.heap == 0; });
}

}  // namespace ps::memory
