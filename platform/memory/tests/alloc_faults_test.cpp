// Fault injection: the n-th next allocation of a kind fails, so callers' fallbacks and failure paths run.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "memory/alloc_faults.h"
#include "memory/global_memory.h"
#include "memory/heap.h"

using ps::memory::AllocKind;

namespace {
struct AllocFaults : ::testing::Test {
    void TearDown() override { ps::memory::clearAllocationFaults(); }
};

// The renderer's rule for its large buffers: fixed memory first, then movable memory, locked.
void* allocateLargeBuffer(size_t bytes, HGLOBAL& handle)
{
    handle = GlobalAlloc(GMEM_FIXED, bytes);
    if (!handle) handle = GlobalAlloc(GMEM_MOVEABLE, bytes);
    return handle ? GlobalLock(handle) : nullptr;
}
}  // namespace

TEST_F(AllocFaults, FailingTheFixedAllocationTakesTheMovableFallback)
{
    ps::memory::failNthAllocation(AllocKind::Fixed, 1);
    HGLOBAL h;
    void* p = allocateLargeBuffer(65536, h);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, static_cast<void*>(h));  // the movable block
    GlobalUnlock(h);
    GlobalFree(h);

    ASSERT_TRUE(ps::memory::applyFaultSetting("fixed:1,movable:1"));
    SetLastError(0);
    EXPECT_EQ(allocateLargeBuffer(65536, h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(AllocFaults, CountsOnlyAllocationsOfItsKind)
{
    ps::memory::failNthAllocation(AllocKind::Movable, 2);
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 8);
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 8);
    HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 8);
    HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(fixed, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);  // one-shot
    for (HGLOBAL h : {fixed, first, third}) GlobalFree(h);
}

TEST_F(AllocFaults, AnyCountsEveryKindIncludingHeapAndReallocation)
{
    ps::memory::failNthAllocation(AllocKind::Any, 3);
    void* a = HeapAlloc(GetProcessHeap(), 0, 8);
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GlobalReAlloc(b, 1 << 16, 0), nullptr);  // the third: a reallocation to a new block
    EXPECT_EQ(GlobalSize(b), 8u);                      // the block is unchanged
    HeapFree(GetProcessHeap(), 0, a);
    GlobalFree(b);
}

TEST_F(AllocFaults, MalformedSettingsAreRefusedWhole)
{
    for (const char* bad : {"fixed", "fixed:", "fixed:x", "disk:1", "fixed:1,", "fixed:12345678901"})
        EXPECT_FALSE(ps::memory::applyFaultSetting(bad)) << bad;
    EXPECT_TRUE(ps::memory::applyFaultSetting("any:0"));
}
