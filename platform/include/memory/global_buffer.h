// GlobalBuffer: one global-memory block with one owner, freed when the owner lets it go.
//
// The block is allocated through GlobalAlloc, so the fault injection of alloc_faults.h reaches it
// like any other global block, and locked for as long as the buffer holds it: data() stays valid
// until the buffer is reset, assigned or destroyed. The buffer can be moved, never copied: a second
// holder of the same block would free it twice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/types.h"

namespace ps::memory {

class GlobalBuffer {
public:
    GlobalBuffer() = default;
    GlobalBuffer(GlobalBuffer&& other) noexcept;
    GlobalBuffer& operator=(GlobalBuffer&& other) noexcept;
    GlobalBuffer(const GlobalBuffer&) = delete;
    GlobalBuffer& operator=(const GlobalBuffer&) = delete;
    ~GlobalBuffer() { reset(); }

    // One GlobalAlloc(flags, bytes), locked. Empty (the last error says why) when either step fails.
    // A buffer of 0 bytes still holds a block, of one byte, so that it tells apart from "none".
    static GlobalBuffer allocate(UINT flags, size_t bytes);
    // Zero-filled: a fixed block, or when that fails one movable block (then locked). Empty when both fail.
    static GlobalBuffer zeroed(size_t bytes);

    bool empty() const { return data_ == nullptr; }
    uint8_t* data() const { return data_; }
    HGLOBAL handle() const { return handle_; }
    // The bytes in use: the size asked for, or what resize() set since.
    size_t size() const { return size_; }
    // The bytes the block was allocated with.
    size_t capacity() const { return capacity_; }

    // Uses the first `bytes` of the block, keeping what it holds; false (nothing changed) when the
    // block is smaller or there is none.
    bool resize(size_t bytes);

    // Frees the block; the buffer is empty afterwards.
    void reset();
    // Frees the block, then holds a new one as zeroed() makes it: the old and the new block are never
    // alive at once. False (the buffer empty) when the allocation fails.
    bool reallocate(size_t bytes);

private:
    HGLOBAL handle_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The global (and local) memory blocks alive in the process: tests compare it before and after a
// piece of work to see that the work freed all it allocated.
size_t liveGlobalBlocks();

}  // namespace ps::memory
