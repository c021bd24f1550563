// The table of live memory blocks that Global*, Local* and Heap* check every handle and address against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "address_index.h"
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

// Blocks live in slots of one array, reused through a free list. A fixed block's handle is its
// address, found through the address index; a movable block's handle names its slot and the slot's
// generation, so a handle freed and then reused by another block no longer matches. Every call is
// O(1): drivers allocate a display-list piece per drawing call.
class BlockTable {
public:
    static BlockTable& instance();

    std::mutex lock;

    // Allocates `bytes` (zero-filled on request), counting the allocation for fault injection;
    // null when it fails. A request of 0 bytes still gets a distinct address.
    static void* allocate(size_t bytes, bool zero, AllocKind kind);
    static void release(void* data);

    // The rest under `lock`.
    // Registers `block` and returns its handle: its address when fixed; 0 when the table cannot grow.
    uintptr_t insert(const Block& block);
    Block* find(uintptr_t handle);
    uintptr_t handleOfData(const void* data);  // 0 when the address is not a block's start
    void erase(uintptr_t handle);
    // Moves a block to new memory (null: a discarded movable block); a fixed block's handle changes
    // with it, so the new handle is returned.
    uintptr_t setData(uintptr_t handle, void* data);

    // The live blocks `predicate` selects.
    template <class F>
    size_t countIf(F&& predicate) const
    {
        size_t n = 0;
        for (const Slot& s : slots_) n += s.live && predicate(s.block) ? 1 : 0;
        return n;
    }

    // Releases and unregisters every block `predicate` selects.
    template <class F>
    void eraseIf(F&& predicate)
    {
        for (uint32_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].live && predicate(slots_[i].block)) {
                release(slots_[i].block.data);
                freeSlot(i);
            }
        }
    }

private:
    struct Slot {
        Block block;
        uint32_t generation = 0;
        uint32_t nextFree = 0;
        bool live = false;
    };

    uint32_t slotOf(uintptr_t handle) const;  // AddressIndex::kMissing when not a live block
    uintptr_t handleOf(uint32_t slot) const;
    void freeSlot(uint32_t slot);

    std::vector<Slot> slots_;
    uint32_t freeHead_ = AddressIndex::kMissing;
    AddressIndex byAddress_;  // every live block's data address (fixed and movable) to its slot
};

}  // namespace ps::memory
