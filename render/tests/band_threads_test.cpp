// Band thread groups, the processor count, and a page whose thread copies cannot be made.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "band_threads.h"
#include "memory/alloc_faults.h"
#include "sorter_dc.h"
#include "sysinfo/sysinfo.h"

namespace render {
namespace {

TEST(BandGroupStarts, FirstGroupsTakeTheRemainder)
{
    struct Case {
        uint32_t bands, threads;
        std::vector<uint32_t> starts;
    };
    for (const Case& c : {Case{10, 4, {0, 3, 6, 8}}, Case{8, 4, {0, 2, 4, 6}}, Case{1, 8, {0}}, Case{3, 8, {0, 1, 2}},
                          Case{28, 8, {0, 4, 8, 12, 16, 19, 22, 25}}, Case{5, 1, {0}},
                          Case{5, 0, {0}}})  // no processor reported: one thread
        EXPECT_EQ(BandGroupStarts(c.bands, c.threads), c.starts) << c.bands << " bands on " << c.threads;
}

TEST(GetProcessorCount, FollowsThePlatform)
{
    ps::sysinfo::overrideProcessorCount(6);
    EXPECT_EQ(GetProcessorCount(), 6);
    ps::sysinfo::overrideProcessorCount(std::nullopt);
}

TEST(CreateBandThreads, ACopyThatCannotBeMadeStartsNoThread)
{
    auto table = std::make_unique<meta::BANDBlockData>();
    auto dc = std::make_unique<SorterDC>();
    dc->pShareMemBlk = table.get();
    dc->wBandsInPage = 8;
    ps::sysinfo::overrideProcessorCount(4);
    // The third copy's first row buffer: its fixed block and the movable retry both fail.
    ps::memory::failNthAllocation(ps::memory::AllocKind::Fixed, 7);
    ps::memory::failNthAllocation(ps::memory::AllocKind::Movable, 1);
    EXPECT_EQ(CreateBandThreads(*dc), 0);
    ps::memory::clearAllocationFaults();
    ps::sysinfo::overrideProcessorCount(std::nullopt);
    EXPECT_EQ(table->dwFillPos.load(), 0u);  // no band was filled
    for (const auto& block : table->BANDBlockData) EXPECT_EQ(block.dwFlag.load(), 0u);
}

}  // namespace
}  // namespace render
