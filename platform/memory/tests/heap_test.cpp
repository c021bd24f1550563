// The process heap and private heaps: zeroing, growth, sizes and refusal of foreign blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "base/errors.h"
#include "memory/global_memory.h"
#include "memory/heap.h"

// Checks that heap blocks keep their contents and zero fill through growth, and that heap and
// global calls each refuse memory belonging to the other or to another heap.
TEST(HeapAlloc, ZeroFillsGrowsAndReportsSize)
{
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    auto* p = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[99], 0);
    // Four bytes include the terminator, so the string comparison after the move stays within the
    // copied text.
    std::memcpy(p, "job", 4);
    auto* q = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 5000));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "job");
    EXPECT_EQ(q[4999], 0);
    EXPECT_EQ(HeapSize(heap, 0, q), 5000u);
    // A refused in-place growth leaves q valid, and it is still freed below.
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, q, 10000), nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, q));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
}

TEST(HeapFree, RefusesBlocksItDoesNotOwn)
{
    HANDLE mine = HeapCreate(0, 0, 0);
    void* p = HeapAlloc(mine, 0, 8);
    HGLOBAL g = GlobalAlloc(GMEM_FIXED, 8);
    SetLastError(0);
    EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, p));  // another heap's block
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, g));  // global memory
    // Failure is all bits set, since 0 could be a real size.
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, p), static_cast<SIZE_T>(-1));
    EXPECT_EQ(GlobalFree(p), p);                     // and global calls refuse heap blocks
    EXPECT_TRUE(HeapDestroy(mine));                  // frees p
    // Destroying the heap ended both p and the handle, so later calls must refuse them.
    EXPECT_FALSE(HeapFree(mine, 0, p));
    EXPECT_EQ(HeapAlloc(mine, 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
    GlobalFree(g);
}
