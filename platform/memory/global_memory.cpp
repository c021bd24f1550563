// GlobalAlloc and friends, with the local calls as the same blocks under their other names.
#include "memory/global_memory.h"

#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "block_table.h"

using ps::memory::AllocKind;
using ps::memory::Block;
using ps::memory::BlockTable;

namespace {

// Implements the global and local memory calls on the shared BlockTable. GlobalAlloc gets its
// memory first and then registers it under the table's lock; the other calls hold that lock while
// findGlobal turns the handle into a block and while they use it. A fixed block's handle is its
// address and changes when the block moves, whereas a movable block keeps its handle. Block
// pointers must not outlive the lock, since another thread's insert can move the slot array.
uintptr_t key(HGLOBAL h) { return reinterpret_cast<uintptr_t>(h); }
HGLOBAL handleOf(uintptr_t v) { return reinterpret_cast<HGLOBAL>(v); }

// A global/local block, or null with ERROR_INVALID_HANDLE (heap blocks are not global memory).
Block* findGlobal(BlockTable& t, HGLOBAL h)
{
    Block* b = h ? t.find(key(h)) : nullptr;
    if (!b || b->heap != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return b;
}

// Grows or shrinks a block into a new buffer of `bytes`; null (block unchanged) when that fails.
void* moveInto(const Block& b, size_t bytes, bool zero, AllocKind kind)
{
    // Not zeroed by the allocator, as the start is overwritten anyway; the tail is cleared below.
    // Growing 100 bytes to 160 copies 100 and clears 60.
    void* data = BlockTable::allocate(bytes, false, kind);
    if (!data) return nullptr;
    size_t keep = std::min(b.size, bytes);
    if (keep) std::memcpy(data, b.data, keep);
    if (zero && bytes > keep) std::memset(static_cast<char*>(data) + keep, 0, bytes - keep);
    return data;
}

// Puts block `b` (of `handle`) into `data`, already filled, and frees its old memory; the handle after
// the move (a fixed block's changes with its address), or null with the block unchanged.
HGLOBAL moveBlock(BlockTable& t, Block& b, HGLOBAL handle, void* data, size_t bytes)
{
    // Remembered now, because setData overwrites b.data.
    void* old = b.data;
    const uintptr_t moved = t.setData(key(handle), data);
    // The index had no room for the new address. The new buffer is freed here, so callers have
    // nothing to clean up.
    if (data && !moved) {
        BlockTable::release(data);
        return ps::fail<HGLOBAL>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    }
    BlockTable::release(old);
    b.size = b.capacity = bytes;
    return handleOf(moved);
}

}  // namespace

extern "C" HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    bool movable = flags & GMEM_MOVEABLE;
    auto& t = BlockTable::instance();
    Block b;
    b.movable = movable;
    b.size = b.capacity = bytes;
    // A fixed block needs memory even for 0 bytes, as its address is its handle. A movable one of
    // 0 bytes starts out discarded, with a handle but no memory.
    if (!movable || bytes) {
        b.data = BlockTable::allocate(bytes, flags & GMEM_ZEROINIT, movable ? AllocKind::Movable : AllocKind::Fixed);
        if (!b.data) return ps::fail<HGLOBAL>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    } else if (ps::memory::allocationShouldFail(AllocKind::Movable)) {
        // Nothing is allocated on this path, so the condition itself counts the request for fault
        // injection.
        return ps::fail<HGLOBAL>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    }
    // Taken just for the registration; the allocation above runs without holding up other threads.
    std::lock_guard guard(t.lock);
    const uintptr_t h = t.insert(b);
    if (!h) {
        BlockTable::release(b.data);
        return ps::fail<HGLOBAL>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    }
    return handleOf(h);
}

// Resizes in place while the capacity allows, otherwise into new memory. On failure the old block
// and its handle stay valid.
extern "C" HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags)
{
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    Block* b = findGlobal(t, handle);
    if (!b) return nullptr;
    if (flags & GMEM_MODIFY) return handle;
    bool zero = flags & GMEM_ZEROINIT;
    if (bytes > ps::memory::kLargestBlock) return ps::fail<HGLOBAL>(nullptr, ERROR_NOT_ENOUGH_MEMORY);

    if (!b->movable) {
        if (bytes <= b->capacity) {  // in place
            if (zero && bytes > b->size) std::memset(static_cast<char*>(b->data) + b->size, 0, bytes - b->size);
            // Capacity stays, so a block of 100 bytes cut to 40 can return to 80 in place; with
            // GMEM_ZEROINIT, bytes 40 to 79 are then cleared.
            b->size = bytes;
            return handle;
        }
        // Moving would change the handle, so the caller has to permit it.
        if (!(flags & GMEM_MOVEABLE)) return ps::fail<HGLOBAL>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
        void* data = moveInto(*b, bytes, zero, AllocKind::Fixed);
        if (!data) return ps::fail<HGLOBAL>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
        return moveBlock(t, *b, handle, data, bytes);  // still fixed: the new address is the handle
    }

    if (bytes == 0)  // a movable block of size 0 is discarded: its handle stays, its memory goes
        return moveBlock(t, *b, handle, nullptr, 0);
    if (b->data && bytes <= b->capacity) {
        if (zero && bytes > b->size) std::memset(static_cast<char*>(b->data) + b->size, 0, bytes - b->size);
        b->size = bytes;
        return handle;
    }
    // A lock means someone may hold the data pointer, which a move would leave dangling;
    // GMEM_MOVEABLE overrides that.
    if (b->locks > 0 && !(flags & GMEM_MOVEABLE)) return ps::fail<HGLOBAL>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    // A discarded block has no contents to carry over, so plain new memory is enough.
    void* data = b->data ? moveInto(*b, bytes, zero, AllocKind::Movable) : BlockTable::allocate(bytes, zero, AllocKind::Movable);
    if (!data) return ps::fail<HGLOBAL>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    return moveBlock(t, *b, handle, data, bytes);
}

extern "C" LPVOID GlobalLock(HGLOBAL handle)
{
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    Block* b = findGlobal(t, handle);
    if (!b) return nullptr;
    if (!b->movable) return b->data;
    if (!b->data) return ps::fail<LPVOID>(nullptr, ERROR_DISCARDED);
    // The count stops at GMEM_LOCKCOUNT, so in GlobalFlags it cannot spill into the flag bits.
    if (b->locks < GMEM_LOCKCOUNT) ++b->locks;
    return b->data;
}

extern "C" BOOL GlobalUnlock(HGLOBAL handle)
{
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    Block* b = findGlobal(t, handle);
    if (!b) return FALSE;
    if (!b->movable) return TRUE;
    if (b->locks == 0) return ps::fail(FALSE, ERROR_NOT_LOCKED);
    // After two locks, the first unlock returns TRUE with one left and the second returns FALSE.
    if (--b->locks > 0) return TRUE;
    SetLastError(NO_ERROR);  // unlocked now: FALSE with no error, as the platform reports it
    return FALSE;
}

// Null means success; a handle that is not a live global block comes back unchanged.
extern "C" HGLOBAL GlobalFree(HGLOBAL handle)
{
    if (!handle) return nullptr;
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    Block* b = findGlobal(t, handle);
    if (!b) return handle;
    // Another thread's allocation may receive this address at once, but it cannot register it
    // until the lock is released, after the old entry is gone.
    BlockTable::release(b->data);
    t.erase(key(handle));
    return nullptr;
}

// 0 is also the size of a discarded block; just the invalid handle sets an error.
extern "C" SIZE_T GlobalSize(HGLOBAL handle)
{
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    Block* b = findGlobal(t, handle);
    return b ? b->size : 0;
}

extern "C" HGLOBAL GlobalHandle(LPCVOID address)
{
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    // Matches the start of a block, not an address inside it.
    uintptr_t h = t.handleOfData(address);
    Block* b = h ? t.find(h) : nullptr;
    if (!b || b->heap != 0) return ps::fail<HGLOBAL>(nullptr, ERROR_INVALID_HANDLE);
    return handleOf(h);
}

extern "C" UINT GlobalFlags(HGLOBAL handle)
{
    auto& t = BlockTable::instance();
    std::lock_guard guard(t.lock);
    Block* b = findGlobal(t, handle);
    if (!b) return GMEM_INVALID_HANDLE;
    // The lock count fills the low bits, with GMEM_DISCARDED above it.
    return b->locks | (b->movable && !b->data ? GMEM_DISCARDED : 0);
}

// Flags pass through unchanged because the LMEM_ bits used here have the same values as their
// GMEM_ twins. Handles from either family work with the other.
extern "C" HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
extern "C" HLOCAL LocalReAlloc(HLOCAL handle, SIZE_T bytes, UINT flags) { return GlobalReAlloc(handle, bytes, flags); }
extern "C" LPVOID LocalLock(HLOCAL handle) { return GlobalLock(handle); }
extern "C" BOOL LocalUnlock(HLOCAL handle) { return GlobalUnlock(handle); }
extern "C" HLOCAL LocalFree(HLOCAL handle) { return GlobalFree(handle); }
extern "C" SIZE_T LocalSize(HLOCAL handle) { return GlobalSize(handle); }
extern "C" HLOCAL LocalHandle(LPCVOID address) { return GlobalHandle(address); }
extern "C" UINT LocalFlags(HLOCAL handle) { return GlobalFlags(handle); }
