// The table of live memory blocks that Global*, Local* and Heap* check every handle and address against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "memory/alloc_faults.h"

namespace ps::memory {

struct Block {
    void* data = nullptr;    // null for a movable block of size 0 (discarded)
    size_t size = 0;         // the size asked for
    size_t capacity = 0;     // the size allocated; a fixed block grows in place up to it
    bool movable = false;
    unsigned locks = 0;      // movable blocks only
    uintptr_t heap = 0;      // the owning heap, or 0 for global/local memory
};

// Blocks larger than this fail at once: no caller needs a terabyte, and asking the host allocator
// for one would only abort under the sanitizers.
inline constexpr size_t kLargestBlock = size_t(1) << 40;

class BlockTable {
public:
    static BlockTable& instance();

    std::mutex lock;

    // Allocates `bytes` (zero-filled on request), counting the allocation for fault injection;
    // null when it fails. A request of 0 bytes still gets a distinct address.
    static void* allocate(size_t bytes, bool zero, AllocKind kind);
    static void release(void* data);

    // Handles of movable blocks: never equal to any block address (those are 16-byte aligned),
    // so one table holds both.
    uintptr_t newMovableHandle();

    // Lookups under `lock`.
    Block* find(uintptr_t handle);
    uintptr_t handleOfData(const void* data);  // 0 when the address is not a block's start

    void insert(uintptr_t handle, const Block& block);
    void erase(uintptr_t handle);
    void setData(uintptr_t handle, void* data);  // keeps the address index of a movable block current

    template <class F>
    void eraseIf(F&& predicate)
    {
        for (auto it = blocks_.begin(); it != blocks_.end();) {
            if (predicate(it->second)) {
                if (it->second.movable && it->second.data) byData_.erase(it->second.data);
                release(it->second.data);
                it = blocks_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    std::unordered_map<uintptr_t, Block> blocks_;            // by handle (a fixed block's handle is its address)
    std::unordered_map<const void*, uintptr_t> byData_;      // movable blocks' addresses to their handles
    uintptr_t nextMovable_ = 0x10008;
};

}  // namespace ps::memory
