// The process heap and private heaps over the live-block table.
#include "memory/heap.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "base/errors.h"
#include "block_table.h"

using ps::memory::AllocKind;
using ps::memory::Block;
using ps::memory::BlockTable;

namespace {

// Heap handles are small distinct values that no block address can equal.
constexpr uintptr_t kProcessHeap = 0x50004;

// A heap is no more than a number: its blocks live in the shared table and carry that number in
// their `heap` field. The process heap is live from the start, and created heaps count up from
// 0x50014 in steps of 16. Numbers are not handed out again, so a destroyed heap's handle does not
// come to name a later one.
struct Heaps {
    std::unordered_set<uintptr_t> live{kProcessHeap};
    uintptr_t next = kProcessHeap + 16;
};

Heaps& heaps()  // guarded by the block table's lock
{
    static auto* h = new Heaps;
    return *h;
}

uintptr_t key(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Call with the block table's lock held, since it reads the shared set.
bool liveHeap(HANDLE heap) { return heaps().live.count(key(heap)) != 0; }

// A block of `heap`, or null with the error the platform gives for a foreign address.
Block* findBlock(BlockTable& t, HANDLE heap, const void* block)
{
    Block* b = block ? t.find(key(block)) : nullptr;
    if (!b || b->heap != key(heap)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return b;
}

}  // namespace

extern "C" HANDLE GetProcessHeap() { return reinterpret_cast<HANDLE>(kProcessHeap); }

// Options and sizes are ignored: nothing is reserved, and blocks are allocated one by one later.
extern "C" HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T)
{
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    uintptr_t h = heaps().next;
    heaps().next += 16;
    heaps().live.insert(h);
    return reinterpret_cast<HANDLE>(h);
}

extern "C" BOOL HeapDestroy(HANDLE heap)
{
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    // The process heap cannot be destroyed, so GetProcessHeap can return its constant without a
    // check.
    if (!liveHeap(heap) || key(heap) == kProcessHeap) return ps::fail(FALSE, ERROR_INVALID_HANDLE);
    // Frees the heap's remaining blocks as well, which ends the life of all pointers into them.
    t.eraseIf([&](const Block& b) { return b.heap == key(heap); });
    heaps().live.erase(key(heap));
    return TRUE;
}

extern "C" LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    auto& t = BlockTable::instance();
    {
        // This scope ends before the allocation; the mutex is not recursive, and it is locked
        // again for the insert.
        std::lock_guard guard(t.lock);
        if (!liveHeap(heap)) return ps::fail<LPVOID>(nullptr, ERROR_INVALID_HANDLE);
    }
    Block b;
    b.heap = key(heap);
    b.size = b.capacity = bytes;
    // Heap blocks are always fixed, so the pointer returned is also the key under which the table
    // finds the block.
    b.data = BlockTable::allocate(bytes, flags & HEAP_ZERO_MEMORY, AllocKind::Fixed);
    if (!b.data) return ps::fail<LPVOID>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    std::lock_guard guard(t.lock);
    if (!t.insert(b)) {
        BlockTable::release(b.data);
        return ps::fail<LPVOID>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    }
    return b.data;
}

// Grows in place up to the capacity, otherwise moves to new memory. On failure the old block stays
// valid.
extern "C" LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes)
{
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    Block* b = findBlock(t, heap, block);
    if (!b) return nullptr;
    bool zero = flags & HEAP_ZERO_MEMORY;
    if (bytes <= b->capacity) {
        // Just the newly exposed bytes are cleared: going from 40 to 80 within the capacity clears
        // 40 to 79.
        if (zero && bytes > b->size) std::memset(static_cast<char*>(b->data) + b->size, 0, bytes - b->size);
        b->size = bytes;
        return block;
    }
    if (flags & HEAP_REALLOC_IN_PLACE_ONLY) return ps::fail<LPVOID>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    void* data = BlockTable::allocate(bytes, zero, AllocKind::Fixed);
    if (!data) return ps::fail<LPVOID>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    // The new buffer is larger than the old capacity, so the whole old content fits; bytes behind
    // it are already zero if that was requested.
    std::memcpy(data, b->data, b->size);
    void* old = b->data;
    // The index must accept the new address before the old memory goes; if it cannot, the new
    // buffer is dropped and the block is unchanged.
    if (!t.setData(key(block), data)) {
        BlockTable::release(data);
        return ps::fail<LPVOID>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    }
    BlockTable::release(old);
    b->size = b->capacity = bytes;
    return data;
}

extern "C" BOOL HeapFree(HANDLE heap, DWORD, LPVOID block)
{
    // Freeing null counts as success, whatever the heap handle.
    if (!block) return TRUE;
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    Block* b = findBlock(t, heap, block);
    if (!b) return FALSE;
    BlockTable::release(b->data);
    t.erase(key(block));
    return TRUE;
}

extern "C" SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID block)
{
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    Block* b = findBlock(t, heap, block);
    // Failure is the largest SIZE_T value, because 0 is a valid block size.
    return b ? b->size : static_cast<SIZE_T>(-1);
}
