// GlobalBuffer: the block is live exactly as long as one holder has it, and the fallbacks follow the faults.
#include "memory/global_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "base/errors.h"
#include "memory/alloc_faults.h"
#include "memory/global_memory.h"

using ps::memory::AllocKind;
using ps::memory::GlobalBuffer;

namespace {

// Drives GlobalBuffer through its factories, moves, reset and resize, then checks each result from
// outside with GlobalFlags, GlobalSize and the count of live blocks. Armed faults outlive the call
// that set them, so TearDown clears them and one test cannot fail an allocation in the next.
struct GlobalBufferTest : ::testing::Test {
    void TearDown() override { ps::memory::clearAllocationFaults(); }
};

// Works on a raw handle copied out of a buffer, because a freed handle makes GlobalFlags report
// GMEM_INVALID_HANDLE.
bool live(HGLOBAL handle) { return !(GlobalFlags(handle) & GMEM_INVALID_HANDLE); }

bool allZero(const GlobalBuffer& b) { return std::all_of(b.data(), b.data() + b.size(), [](uint8_t v) { return v == 0; }); }

TEST_F(GlobalBufferTest, ZeroedIsFixedThenMovableThenNone)
{
    struct Case {
        const char* faults;
        bool held, movable;
    };
    // Each fault is used up by one failure. With "any:1" the fixed attempt spends it, so the
    // movable attempt succeeds just as with "fixed:1"; both kinds must fail before nothing is
    // held.
    for (const Case& c : {Case{"", true, false}, Case{"fixed:1", true, true}, Case{"fixed:1,movable:1", false, false},
                          Case{"any:1", true, true}}) {
        SCOPED_TRACE(c.faults);
        if (*c.faults) {
            ASSERT_TRUE(ps::memory::applyFaultSetting(c.faults));
        }
        SetLastError(0);
        GlobalBuffer b = GlobalBuffer::zeroed(4096);
        ps::memory::clearAllocationFaults();
        ASSERT_EQ(!b.empty(), c.held);
        if (!c.held) {
            EXPECT_EQ(b.data(), nullptr);
            EXPECT_EQ(b.size(), 0u);
            EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
            continue;
        }
        EXPECT_EQ(b.size(), 4096u);
        EXPECT_EQ(b.capacity(), 4096u);
        EXPECT_TRUE(allZero(b));
        EXPECT_EQ(GlobalSize(b.handle()), 4096u);
        // A movable block stays locked while held: its address cannot change under the holder.
        EXPECT_EQ(static_cast<void*>(b.data()) != b.handle(), c.movable);
        // The buffer's own lock is the one counted for a movable block; a fixed block has no lock
        // count.
        EXPECT_EQ(GlobalFlags(b.handle()) & GMEM_LOCKCOUNT, c.movable ? 1u : 0u);
    }
}

TEST_F(GlobalBufferTest, TheLastHolderFreesTheBlockOnce)
{
    for (UINT flags : {GPTR, GHND}) {
        SCOPED_TRACE(flags);
        HGLOBAL handle = nullptr;
        {
            GlobalBuffer first = GlobalBuffer::allocate(flags, 100);
            handle = first.handle();
            ASSERT_TRUE(live(handle));
            // From here three holders pass one block along, and only the last still has a handle
            // when the scope ends.
            GlobalBuffer second(std::move(first));
            EXPECT_TRUE(first.empty());
            EXPECT_EQ(second.handle(), handle);
            GlobalBuffer third;
            third = std::move(second);
            EXPECT_TRUE(second.empty());
            EXPECT_EQ(third.size(), 100u);
            EXPECT_TRUE(live(handle));
        }
        EXPECT_FALSE(live(handle));
    }
}

TEST_F(GlobalBufferTest, AssigningOrResettingFreesTheBlockHeldBefore)
{
    GlobalBuffer b = GlobalBuffer::zeroed(64);
    HGLOBAL old = b.handle();
    // The new block is allocated before the assignment frees the old one, so it cannot take the
    // old address and make the stale handle look live.
    b = GlobalBuffer::zeroed(128);
    EXPECT_FALSE(live(old));
    EXPECT_EQ(b.size(), 128u);
    HGLOBAL now = b.handle();
    b.reset();
    EXPECT_TRUE(b.empty());
    EXPECT_FALSE(live(now));
    b.reset();  // nothing held: nothing to free
    EXPECT_TRUE(b.empty());
}

TEST_F(GlobalBufferTest, ResizeStaysInsideTheBlock)
{
    GlobalBuffer b = GlobalBuffer::zeroed(256);
    b.data()[10] = 7;
    // Shrinking changes only the reported size: byte 10 keeps its 7 and the capacity stays 256, so
    // growing back to 256 works while 257 is refused and leaves the size alone.
    EXPECT_TRUE(b.resize(16));
    EXPECT_EQ(b.size(), 16u);
    EXPECT_EQ(b.capacity(), 256u);
    EXPECT_TRUE(b.resize(256));
    EXPECT_EQ(b.data()[10], 7);
    EXPECT_FALSE(b.resize(257));
    EXPECT_EQ(b.size(), 256u);
    GlobalBuffer none;
    // With no block held, even a size of zero is refused.
    EXPECT_FALSE(none.resize(0));
}

TEST_F(GlobalBufferTest, LiveBlocksCountWhatIsHeld)
{
    // Counts are compared with a starting value, since other code in the process may hold blocks.
    const size_t before = ps::memory::liveGlobalBlocks();
    {
        GlobalBuffer a = GlobalBuffer::zeroed(10), b = GlobalBuffer::allocate(GHND, 10);
        EXPECT_EQ(ps::memory::liveGlobalBlocks(), before + 2);
        GlobalBuffer c = std::move(a);
        EXPECT_EQ(ps::memory::liveGlobalBlocks(), before + 2);
    }
    EXPECT_EQ(ps::memory::liveGlobalBlocks(), before);
}

TEST_F(GlobalBufferTest, ZeroBytesStillHoldABlock)
{
    // Emptiness depends on the handle, not the size: this buffer reports 0 bytes while its block
    // has 1.
    GlobalBuffer b = GlobalBuffer::zeroed(0);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(GlobalSize(b.handle()), 1u);
}

}  // namespace
