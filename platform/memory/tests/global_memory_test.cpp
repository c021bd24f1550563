// Global and local memory: fixed handles are addresses, movable handles lock, and bad handles fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/errors.h"
#include "memory/global_memory.h"

// Follows blocks through allocation, locking, reallocation and freeing, comparing handle, address,
// size and last error on the way. The last error keeps its value until something writes it, so
// many checks first set it to a known value. Later tests reuse freed slots and free thousands of
// blocks out of order, to show that lookups by handle and by address stay correct.
TEST(GlobalAlloc, FixedHandleIsTheZeroFilledAddress)
{
    HGLOBAL h = GlobalAlloc(GPTR, 9608);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalHandle(h), h);
    EXPECT_EQ(GlobalSize(h), 9608u);
    auto* bytes = static_cast<unsigned char*>(h);
    EXPECT_EQ(std::count(bytes, bytes + 9608, 0), 9608);
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalAlloc, MovableHandleIsDistinctAndCountsLocks)
{
    HGLOBAL h = GlobalAlloc(GHND, 64);
    ASSERT_NE(h, nullptr);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, h);
    EXPECT_EQ(GlobalLock(h), p);
    // Two locks need two unlocks: the count goes from 2 to 1 with TRUE, then from 1 to 0 with
    // FALSE, and a third unlock is an error.
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(static_cast<unsigned char*>(p)[63], 0);
    EXPECT_TRUE(GlobalUnlock(h));   // still locked once
    // A leftover value shows that GlobalUnlock itself writes NO_ERROR; the last error is all that
    // separates "now unlocked" from a failure.
    SetLastError(12345);
    EXPECT_FALSE(GlobalUnlock(h));  // now unlocked: FALSE with no error
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalReAlloc, MovableBlockKeepsHandleAndContents)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);
    // The handle survives growth from 4 bytes to 1 MiB but the address may not, so the block is
    // locked again afterwards. Zero filling applies to the added bytes only, which keeps "abcd".
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_ZEROINIT), h);
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    EXPECT_EQ(p[(1 << 20) - 1], 0);
    EXPECT_EQ(GlobalSize(h), 1u << 20);
    // Locked, it moves only when the caller allows it.
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(h, 2 << 20, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // The pointer p may be stale after this call, as the flag lets even a locked block move. The
    // lock itself still has to be released.
    EXPECT_EQ(GlobalReAlloc(h, 2 << 20, GMEM_MOVEABLE), h);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(GlobalReAlloc, FixedBlockMovesOnlyWhenAllowed)
{
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 16);
    EXPECT_EQ(GlobalReAlloc(h, 8, 0), h);  // shrinking stays in place
    // Growing back to the original 16 bytes needs no move, so it succeeds without GMEM_MOVEABLE.
    EXPECT_EQ(GlobalReAlloc(h, 16, 0), h);
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(h, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // The failed call above left h valid. After this one succeeds, only the returned handle may be
    // used or freed.
    HGLOBAL moved = GlobalReAlloc(h, 4096, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(GlobalLock(moved), moved);  // still fixed: the handle is the new address
    EXPECT_EQ(GlobalSize(moved), 4096u);
    EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(GlobalFree, StaleAndForeignHandlesFailWithInvalidHandle)
{
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 8);
    // Allocated before h is freed, so it cannot be given h's address and make the stale handle
    // valid again.
    HGLOBAL other = GlobalAlloc(GMEM_FIXED, 8);
    ASSERT_EQ(GlobalFree(h), nullptr);
    int local = 0;
    // A freed block, an address that was never allocated, and a point one byte inside a live
    // block. GlobalFree reports failure by returning the handle it was given, and success by
    // returning null.
    const HGLOBAL bad[] = {h, &local, static_cast<char*>(other) + 1};
    for (HGLOBAL b : bad) {
        SetLastError(0);
        EXPECT_EQ(GlobalFree(b), b);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GlobalLock(b), nullptr);
        EXPECT_EQ(GlobalSize(b), 0u);
        EXPECT_EQ(GlobalFlags(b), GMEM_INVALID_HANDLE);
    }
    GlobalFree(other);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalFree, ReusedMovableSlotDoesNotRevalidateAFreedHandle)
{
    HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_EQ(GlobalFree(freed), nullptr);
    // The same size and kind straight after a free invites reuse of the slot, yet the old handle
    // must stay invalid and freeing it must not touch the new block.
    HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, freed);
    EXPECT_EQ(GlobalFlags(freed), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalFree(freed), freed);
    EXPECT_EQ(GlobalSize(next), 16u);
    GlobalFree(next);
}

// A printed page allocates and frees blocks by the hundred thousand: every survivor of a scrambled
// free order must still be found by handle and by address, and every freed one refused.
TEST(GlobalFree, ManyBlocksFreedOutOfOrderLeaveTheRestIntact)
{
    constexpr int kBlocks = 20000;
    std::vector<HGLOBAL> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        // Sizes run from 8 to 47 bytes, and every seventh block is movable, so both kinds are
        // mixed in the free order.
        HGLOBAL h = GlobalAlloc(i % 7 == 0 ? GHND : GPTR, 8 + i % 40);
        ASSERT_NE(h, nullptr);
        blocks.push_back(h);
    }
    std::vector<bool> freed(kBlocks);
    for (int i = 0; i < kBlocks; ++i) {
        // 7919 shares no factor with 20000, so each index comes up exactly once, in the order 0,
        // 7919, 15838, 3757 and so on. Those divisible by 3 are freed.
        const int victim = static_cast<int>((i * 7919LL) % kBlocks);
        if (victim % 3 == 0) {
            ASSERT_EQ(GlobalFree(blocks[victim]), nullptr);
            freed[victim] = true;
        }
    }
    for (int i = 0; i < kBlocks; ++i) {
        if (freed[i]) {
            EXPECT_EQ(GlobalFlags(blocks[i]), GMEM_INVALID_HANDLE) << i;
            continue;
        }
        ASSERT_EQ(GlobalSize(blocks[i]), static_cast<SIZE_T>(8 + i % 40)) << i;
        void* p = GlobalLock(blocks[i]);
        // For a fixed block the address is the handle; the movable ones are where this proves the
        // lookup by address.
        EXPECT_EQ(GlobalHandle(p), blocks[i]) << i;
        GlobalUnlock(blocks[i]);
        EXPECT_EQ(GlobalFree(blocks[i]), nullptr) << i;
    }
}

TEST(GlobalAlloc, MovableBlockOfSizeZeroIsDiscarded)
{
    // The handle exists without any memory behind it, so locking fails until a reallocation to a
    // real size gives it some under the same handle.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DISCARDED);
    EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, GMEM_DISCARDED);
    EXPECT_EQ(GlobalReAlloc(h, 32, GMEM_ZEROINIT), h);
    EXPECT_NE(GlobalLock(h), nullptr);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(LocalAlloc, SharesTheGlobalBlocks)
{
    HLOCAL h = LocalAlloc(LHND, 10);
    void* p = LocalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LocalHandle(p), h);
    EXPECT_EQ(LocalSize(h), 10u);
    // The only lock is released here, so FALSE means the count reached zero.
    EXPECT_FALSE(LocalUnlock(h));
    EXPECT_EQ(LocalFree(h), nullptr);
    SetLastError(0);
    EXPECT_EQ(LocalFree(h), h);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GlobalAlloc, AbsurdSizeFailsWithNotEnoughMemory)
{
    SetLastError(0);
    // The cast comes first because shifting a plain int by 62 bits is undefined.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_T(1) << 62), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}
