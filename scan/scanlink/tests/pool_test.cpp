// The pools: the ring's wrap-around and waits, the file pool's pages and the reader's time-outs.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <thread>
#include <vector>

#include "clock/time.h"
#include "data_pool.h"
#include "data_pool_file.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "base/text.h"
#include "fs/test_root.h"
#include "switches.h"
#include "sync/thread.h"

namespace {

// Checks two page buffers that pass scan data from a writer to a reader, one in a memory ring and
// one in files. Both are told the page size first; then the writer waits for room and puts, while
// the reader waits for data and gets. The waits answer with codes: 0 for ready, 258 for not yet, 5
// for the end of a page and 14 when the file reader gives up. Tests that would sit through
// time-outs run on a virtual clock, and those that write files use a test root.
std::vector<uint8_t> pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    // i * 7 alone repeats every 256 bytes. Adding i >> 16 changes the run every 64 KiB, so byte
    // 65536 is seed + 1 where byte 0 is seed, and data taken from the wrong block shows up.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 16));
    return bytes;
}

// Waits on a virtual clock that jumps whenever this thread is the only one waiting.
struct VirtualClock {
    VirtualClock() { ps::clock::useVirtual(0, ps::clock::Mode::Auto); }
    // Puts the real clock back even when an ASSERT leaves the test early, so later tests are not
    // left on virtual time.
    ~VirtualClock() { ps::clock::useReal(); }
};

// The four puts add up to the page size, 30 + 2 + 3 + 5 = 40 MiB, and each is read back before the
// next, so only the position in the ring moves on.
TEST(DataPool, PutsAtAndAcrossTheRingsEndComeBackInOrder)
{
    CDataPool pool;
    pool.SetDataSize(40u << 20);
    struct Step {
        uint32_t size;
        const char* what;
    } steps[] = {{30u << 20, "start"}, {2u << 20, "ends exactly at the ring's end"}, {3u << 20, "crosses the end"},
                 {5u << 20, "after the wrap"}};
    uint8_t seed = 1;
    for (const auto& step : steps) {
        auto bytes = pattern(step.size, seed++);
        ASSERT_EQ(pool.WaitForFreeLen(step.size), 0) << step.what;
        uint32_t put = 0;
        ASSERT_EQ(pool.Put(bytes.data(), step.size, &put), step.size) << step.what;
        ASSERT_EQ(pool.WaitForDateLen(step.size), 0) << step.what;
        std::vector<uint8_t> back(step.size);
        uint32_t got = 0;
        pool.Get(back.data(), step.size, &got);
        EXPECT_EQ(got, step.size);
        EXPECT_TRUE(back == bytes) << step.what;
    }
    // The page is complete: a further put writes nothing.
    uint32_t put = 7;
    EXPECT_EQ(pool.Put("x", 1, &put), 0u);
    // The count keeps its old value of 7: a refused put does not touch it, so callers must go by
    // the return value.
    EXPECT_EQ(put, 7u);
}

// Walks one 10-byte page through its states: empty, full, partly read and fully read.
TEST(DataPool, WaitsReportNotYetAndTheEndOfThePage)
{
    VirtualClock clock;
    CDataPool pool;
    pool.SetDataSize(10);
    EXPECT_EQ(pool.WaitForDateLen(1), 258);
    uint32_t n = 0;
    pool.Put("0123456789", 10, &n);
    // The whole page is in: no room until the reader has taken all of it.
    EXPECT_EQ(pool.WaitForFreeLen(1), 258);
    char buffer[10];
    pool.Get(buffer, 6, &n);
    EXPECT_EQ(pool.WaitForFreeLen(1), 258);
    // Four bytes are left and five are asked for. The answer is 258 and not 5, so a reader must
    // limit its request to what remains of the page or it waits for bytes that do not come.
    EXPECT_EQ(pool.WaitForDateLen(5), 258);
    pool.Get(buffer, 4, &n);
    EXPECT_EQ(pool.WaitForFreeLen(1), 0);
    // With the page fully read, the writer has room again while the reader is told 5.
    EXPECT_EQ(pool.WaitForDateLen(1), 5);
}

TEST(DataPool, EndDataFillsThePageWithWhite)
{
    CDataPool pool;
    pool.SetDataSize(20u << 20);
    uint32_t n = 0;
    pool.Put("abc", 3, &n);
    // The reader is started before EndData so that it can empty the pool while the filling goes
    // on.
    std::thread reader([&] {
        std::vector<uint8_t> page(20u << 20);
        uint32_t at = 0;
        while (at < page.size()) {
            // Limits the request to the rest of the page; asking for more would keep the wait from
            // succeeding and the loop from ending.
            uint32_t want = std::min<uint32_t>(1u << 20, static_cast<uint32_t>(page.size()) - at);
            if (pool.WaitForDateLen(want) != 0) continue;
            uint32_t got = 0;
            pool.Get(page.data() + at, want, &got);
            at += got;
        }
        EXPECT_EQ(std::string(page.begin(), page.begin() + 3), "abc");
        EXPECT_TRUE(std::all_of(page.begin() + 3, page.end(), [](uint8_t b) { return b == 0xFF; }));
    });
    EXPECT_EQ(pool.EndData(), 0);
    reader.join();
    EXPECT_EQ(pool.WaitForDateLen(1), 5);
}

TEST(DataPool, AWriterAndAReaderThreadPassAPageLargerThanTheRing)
{
    CDataPool pool;
    constexpr uint32_t kPage = 100u << 20;
    pool.SetDataSize(kPage);
    auto band = pattern(1u << 20, 3);
    // Each sum belongs to one thread. The writer's is read only after join(), which makes its last
    // value visible here without a lock.
    uint64_t sentSum = 0, receivedSum = 0;
    std::thread writer([&] {
        for (uint32_t at = 0; at < kPage; at += static_cast<uint32_t>(band.size())) {
            while (pool.WaitForFreeLen(static_cast<uint32_t>(band.size())) != 0) {}
            // Gives each of the 100 bands its own first byte, 0 to 99, so a lost or doubled band
            // changes the sum.
            band[0] = static_cast<uint8_t>(at >> 20);
            uint32_t put = 0;
            pool.Put(band.data(), static_cast<uint32_t>(band.size()), &put);
            sentSum += std::accumulate(band.begin(), band.end(), uint64_t{0});
        }
    });
    std::vector<uint8_t> buffer(65536);
    // 100 MiB is exactly 1600 reads of 65536 bytes, so no request reaches past the end of the
    // page.
    for (uint32_t at = 0; at < kPage;) {
        if (pool.WaitForDateLen(65536) != 0) continue;
        uint32_t got = 0;
        pool.Get(buffer.data(), 65536, &got);
        receivedSum += std::accumulate(buffer.begin(), buffer.end(), uint64_t{0});
        at += got;
    }
    writer.join();
    EXPECT_EQ(receivedSum, sentSum);
}

// The host path of the process's own temporary folder.
std::filesystem::path tempHost()
{
    WCHAR temp[260];
    DWORD n = GetTempPathW(260, temp);
    // GetTempPathW returns the length without the closing null, which is what the string
    // constructor needs.
    return *ps::fs::toHostPath(std::u16string(temp, n));
}

size_t entriesIn(const std::filesystem::path& folder)
{
    // With the error code a missing folder gives the end iterator and a count of 0 instead of an
    // exception.
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec); it != std::filesystem::recursive_directory_iterator(); ++it) ++n;
    return n;
}

TEST(DataPoolFile, PagePerFileOpensAndClosesOneFilePerPageAndCutsItsSize)
{
    ps::fs::ScopedTestRoot root;
    // The pool's folder carries the process id, so the test can work out its name.
    std::filesystem::path own = tempHost() / ("ScanLink-" + std::to_string(GetCurrentProcessId()));
    {
        CDataPoolFile pool;
        pool.SetTwain(true);
        pool.SetPagePerFile(true);
        pool.SetDataSize(10);
        uint32_t put = 0;
        EXPECT_EQ(pool.Put("0123", 4, &put), 4u);
        EXPECT_TRUE(pool.m_WriteFile.IsOpen());
        // Fills the page: the rest is dropped, the file closed.
        EXPECT_EQ(pool.Put("456789abcdef", 12, &put), 6u);
        EXPECT_FALSE(pool.m_WriteFile.IsOpen());
        EXPECT_EQ(pool.Put("ABCDEFGHIJ", 10, &put), 10u);
        auto names = pool.fileNames();
        ASSERT_EQ(names.size(), 2u);
        EXPECT_NE(ps::to_utf8(names[0]).find("AdjData"), std::string::npos);
        EXPECT_NE(ps::to_utf8(names[1]).find("-002.dat"), std::string::npos);
        for (const auto& name : names) EXPECT_EQ(std::filesystem::file_size(*ps::fs::toHostPath(name)), 10u);

        char page[10];
        int32_t got = 0;
        // A global counter that other pools may have raised, so it is set to zero before the page
        // is read.
        m_ReadPages = 0;
        EXPECT_EQ(pool.WaitForDateLen(10), 0);
        pool.Get(page, 10, &got);
        EXPECT_EQ(std::string(page, 10), "0123456789");
        EXPECT_EQ(m_ReadPages.load(), 1u);
        // A page taken is deleted at once.
        EXPECT_FALSE(std::filesystem::exists(*ps::fs::toHostPath(names[0])));
        EXPECT_TRUE(std::filesystem::is_directory(own));
        pool.Clear();
        // The second page was not read; Clear deletes its file as well.
        EXPECT_EQ(entriesIn(own), 0u);
    }
    // The last user of the folder removes it.
    EXPECT_FALSE(std::filesystem::exists(own));
}

TEST(DataPoolFile, RawPagesAndTheReadersWaits)
{
    ps::fs::ScopedTestRoot root;
    VirtualClock clock;
    CDataPoolFile pool;
    pool.SetDataSize(8);
    uint32_t put = 0;
    // Without a page started nothing is written.
    EXPECT_EQ(pool.Put("x", 1, &put), 0u);
    // Starts a page by hand; before this the put above returned 0.
    pool.ResetPool();
    EXPECT_EQ(pool.WaitForDateLen(4), 258);
    pool.Put("abcd", 4, &put);
    EXPECT_EQ(pool.GetCurPageSize(), 4u);
    EXPECT_EQ(pool.WaitForDateLen(4), 0);
    EXPECT_EQ(pool.WaitForDateLen(5), 258);
    pool.EndData();
    char buffer[8];
    int32_t got = 0;
    pool.Get(buffer, 8, &got);
    EXPECT_EQ(got, 8);
    // EndData pads the four written bytes to the page size of 8 with white.
    EXPECT_EQ(std::string(buffer, 8), "abcd\xFF\xFF\xFF\xFF");
    // The reader is ahead of a writer that starts no further page: 258 for five minutes, then 14.
    ULONGLONG start = GetTickCount64();
    int notYet = 0;
    int32_t result;
    while ((result = pool.WaitForDateLen(8)) == 258) ++notYet;
    EXPECT_EQ(result, 14);
    EXPECT_EQ(GetTickCount64() - start, 300'000u);
    // One poll a 200 ms, the first perhaps cut short by the writer's last move.
    EXPECT_GE(notYet, 1499);
    EXPECT_LE(notYet, 1500);
}

}  // namespace
