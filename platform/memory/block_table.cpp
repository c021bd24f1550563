// The live-block table shared by the global, local and heap calls.
#include "block_table.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace ps::memory {
namespace {

// Movable handles: 8 in the low four bits, which no block address has (they are 16-byte aligned),
// the slot above them from 0x1000 on so the first handles are small distinct values, and the slot's
// generation in the high word.
constexpr uintptr_t kMovableTag = 8;
constexpr uintptr_t kFirstMovableSlot = 0x1000;
constexpr uintptr_t kMaxSlots = (uintptr_t(1) << 28) - kFirstMovableSlot;

// A print job allocates and frees blocks by the megabyte (a band's planes, its coded data). The
// heap this stands in for keeps freed memory for the next block; the C library's default would map
// each large block afresh and unmap it when freed, so every page of every band block faults in
// anew. Large blocks stay in the heap instead, and freed memory stays with the process up to a
// few pages' worth.
void keepLargeBlocksInTheHeap()
{
#if defined(__GLIBC__)
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)kept;
#endif
}

}  // namespace

BlockTable& BlockTable::instance()
{
    static auto* t = new BlockTable;  // never destroyed: blocks may be freed from static destructors
    return *t;
}

void* BlockTable::allocate(size_t bytes, bool zero, AllocKind kind)
{
    if (bytes > kLargestBlock || allocationShouldFail(kind)) return nullptr;
    keepLargeBlocksInTheHeap();
    size_t n = bytes ? bytes : 1;
    return zero ? std::calloc(1, n) : std::malloc(n);
}

void BlockTable::release(void* data) { std::free(data); }

uintptr_t BlockTable::handleOf(uint32_t slot) const
{
    const Slot& s = slots_[slot];
    if (!s.block.movable) return reinterpret_cast<uintptr_t>(s.block.data);
    return (uintptr_t(s.generation) << 32) | ((slot + kFirstMovableSlot) << 4) | kMovableTag;
}

uint32_t BlockTable::slotOf(uintptr_t handle) const
{
    if ((handle & 15) == kMovableTag) {
        const uintptr_t slot = ((handle & 0xFFFFFFFF) >> 4) - kFirstMovableSlot;
        if (slot < slots_.size() && slots_[slot].live && slots_[slot].block.movable &&
            slots_[slot].generation == (handle >> 32))
            return static_cast<uint32_t>(slot);
        return AddressIndex::kMissing;
    }
    const uint32_t slot = byAddress_.find(handle);
    return slot != AddressIndex::kMissing && !slots_[slot].block.movable ? slot : AddressIndex::kMissing;
}

Block* BlockTable::find(uintptr_t handle)
{
    const uint32_t slot = slotOf(handle);
    return slot == AddressIndex::kMissing ? nullptr : &slots_[slot].block;
}

uintptr_t BlockTable::handleOfData(const void* data)
{
    const uint32_t slot = byAddress_.find(reinterpret_cast<uintptr_t>(data));
    return slot == AddressIndex::kMissing ? 0 : handleOf(slot);
}

uintptr_t BlockTable::insert(const Block& block)
{
    uint32_t slot = freeHead_;
    if (slot == AddressIndex::kMissing) {
        if (slots_.size() >= kMaxSlots) return 0;
        try {
            slots_.emplace_back();
        } catch (const std::bad_alloc&) {
            return 0;
        }
        slot = static_cast<uint32_t>(slots_.size() - 1);
    } else {
        freeHead_ = slots_[slot].nextFree;
    }
    Slot& s = slots_[slot];
    if (block.data && !byAddress_.insert(reinterpret_cast<uintptr_t>(block.data), slot)) {
        s.nextFree = freeHead_;
        freeHead_ = slot;
        return 0;
    }
    s.block = block;
    s.live = true;
    return handleOf(slot);
}

void BlockTable::freeSlot(uint32_t slot)
{
    Slot& s = slots_[slot];
    if (s.block.data) byAddress_.erase(reinterpret_cast<uintptr_t>(s.block.data));
    s.block = Block{};
    s.live = false;
    ++s.generation;
    s.nextFree = freeHead_;
    freeHead_ = slot;
}

void BlockTable::erase(uintptr_t handle)
{
    const uint32_t slot = slotOf(handle);
    if (slot != AddressIndex::kMissing) freeSlot(slot);
}

uintptr_t BlockTable::setData(uintptr_t handle, void* data)
{
    const uint32_t slot = slotOf(handle);
    if (slot == AddressIndex::kMissing) return 0;
    Block& b = slots_[slot].block;
    const auto from = reinterpret_cast<uintptr_t>(b.data), to = reinterpret_cast<uintptr_t>(data);
    if (from != to) {
        if (to && !byAddress_.insert(to, slot)) return 0;  // the index could not grow: nothing changed
        if (from) byAddress_.erase(from);
        b.data = data;
    }
    return handleOf(slot);
}

}  // namespace ps::memory
