// The fake renderer: takes the driver's messages by the renderer's rules and echoes them into the
// band-block table (the job record as one kind-1 block, each page as one kind-2 block), so the spool holds
// exactly what the driver sent. Refusals and a call log are set through the environment:
//   FAKERENDER_REFUSE_PAGES=n  refuse the first n offers of each page
//   FAKERENDER_REFUSE_END=n    refuse the first n offers of "GDIJ"
//   FAKERENDER_LOG=file        one line per call: export, message kind, size, result, a page's block sizes
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "render/exports.h"

namespace {

// Block memory, kept for reuse once freed: echoing a job of large pages would otherwise fault in fresh
// pages for every block, which is not what a renderer with its own block pool costs.
class BlockPool {
public:
    uint8_t* take(size_t size)
    {
        size = size ? size : 1;
        for (size_t i = 0; i < free_.size(); ++i)
            if (free_[i].second >= size) {
                auto [data, capacity] = free_[i];
                free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
                used_[data] = capacity;
                return data;
            }
        auto* data = static_cast<uint8_t*>(std::malloc(size));
        if (data)
            used_[data] = size;
        return data;
    }
    void give(uint8_t* data)
    {
        auto it = used_.find(data);
        if (it == used_.end())
            return;
        free_.emplace_back(data, it->second);
        used_.erase(it);
        if (free_.size() > kKept) {
            std::free(free_.front().first);
            free_.erase(free_.begin());
        }
    }
    ~BlockPool()
    {
        for (auto& [data, size] : free_)
            std::free(data);
        for (auto& [data, size] : used_)
            std::free(data);
    }

private:
    static constexpr size_t kKept = 8;
    std::vector<std::pair<uint8_t*, size_t>> free_;
    std::map<uint8_t*, size_t> used_;
};

struct FakeJob {
    meta::BANDBlockData* table = nullptr;
    int freePos = 0;
    BlockPool pool;
    uint8_t* gathering = nullptr;     // a page arriving in pieces
    size_t gathered = 0;
    size_t pageTotal = 0;
    long refusePages = 0;
    long refuseEnd = 0;
    long pageRefusals = 0;            // of the page being offered
    long endRefusals = 0;
    FILE* log = nullptr;
};

long setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : 0;
}

int fillPos(const FakeJob& job) { return static_cast<int>(job.table->dwFillPos.load() & 0xFFFF) % meta::kBandSlots; }

bool slotFree(const FakeJob& job)
{
    return job.table->BANDBlockData[fillPos(job)].dwFlag.load(std::memory_order_acquire) == meta::BLOCK_FREE;
}

// Puts a block of pool memory into the slot at the fill position, which must be free.
void place(FakeJob& job, uint8_t* data, size_t length, uint32_t kind)
{
    const int slot = fillPos(job);
    meta::BandBlock& entry = job.table->BANDBlockData[slot];
    entry.pData = data;
    entry.dwSize = static_cast<uint32_t>(length);
    entry.dwFlag.store(kind, std::memory_order_release);
    job.table->dwFillPos.store(static_cast<uint32_t>(slot + 1 >= meta::kBandSlots ? 0 : slot + 1));
}

// Copies a message into the slot at the fill position; false when the slot is still busy.
bool echo(FakeJob& job, const uint8_t* bytes, size_t length, uint32_t kind)
{
    if (!slotFree(job))
        return false;
    uint8_t* copy = job.pool.take(length);
    if (!copy)
        return false;
    std::memcpy(copy, bytes, length);
    place(job, copy, length, kind);
    return true;
}

void logPage(FakeJob& job, const uint8_t* page, size_t length, int result)
{
    if (!job.log)
        return;
    std::fprintf(job.log, "Sorter_ReceiveMetaData page %zu %d", length, result);
    if (length >= meta::kPageHeadSize)
        for (int i = 0; i < meta::kBlockCount; ++i)
            std::fprintf(job.log, " %u", meta::PageHead::dwBlockSizes::read(page, i));
    std::fputc('\n', job.log);
}

// A whole page: painted (echoed) or refused. A gathered page's buffer becomes the block itself.
int takePage(FakeJob& job, const uint8_t* page, size_t length, uint8_t* gathered = nullptr)
{
    int result = 0;
    if (job.pageRefusals < job.refusePages || !slotFree(job)) {
        ++job.pageRefusals;
    } else if (gathered) {
        logPage(job, page, length, 1);
        place(job, gathered, length, meta::BLOCK_PAGE_HEADER);
        job.pageRefusals = 0;
        return 1;
    } else {
        result = echo(job, page, length, meta::BLOCK_PAGE_HEADER) ? 1 : 0;
    }
    if (result)
        job.pageRefusals = 0;
    logPage(job, page, length, result);
    job.pool.give(gathered);
    return result;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HANDLE Sorter_OpenJob(meta::BANDBlockData* table, const char* prefix, int)
{
    if (!table)
        return nullptr;
    auto* job = new FakeJob;
    job->table = table;
    job->refusePages = setting("FAKERENDER_REFUSE_PAGES");
    job->refuseEnd = setting("FAKERENDER_REFUSE_END");
    if (const char* path = std::getenv("FAKERENDER_LOG"))
        job->log = std::fopen(path, "a");
    if (job->log)
        std::setvbuf(job->log, nullptr, _IOLBF, 0);
    if (job->log)
        std::fprintf(job->log, "Sorter_OpenJob %s\n", prefix ? prefix : "");
    return job;
}

__attribute__((visibility("default"))) int Sorter_ReceiveMetaData(HANDLE handle, const void* message, uint32_t length)
{
    auto* job = static_cast<FakeJob*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(message);
    if (!job || (!bytes && length))
        return 0;
    const uint32_t tag = length >= 4 ? meta::JobHead::dwTag::read(bytes) : 0;
    const bool gathering = job->gathering != nullptr;
    if (!gathering && tag == meta::kJobMagic) {
        // The job record: its size word, two low bits aside, must be the record's.
        const bool good = length == meta::kJobHeadSize &&
                          (meta::JobInfo::wJobInfoSize::read(meta::JobHead::info::at(bytes)) & ~3u) == meta::kJobInfoSizeWord &&
                          echo(*job, bytes, length, meta::BLOCK_JOB_HEADER);
        if (job->log)
            std::fprintf(job->log, "Sorter_ReceiveMetaData job %u %d\n", length, good ? 1 : 0);
        return good ? 1 : 0;
    }
    if (!gathering && tag == meta::kJobEndMagic && length == 4) {
        const int result = job->endRefusals < job->refuseEnd ? (++job->endRefusals, 0) : 1;
        if (job->log)
            std::fprintf(job->log, "Sorter_ReceiveMetaData end 4 %d\n", result);
        return result;
    }
    if (!gathering) {
        if (length < 8)
            return 0;
        job->pageTotal = static_cast<size_t>(meta::PageHead::dwDataSize::read(bytes)) + meta::kPageHeadSize;
        if (length == job->pageTotal)
            return takePage(*job, bytes, length);
        if (length > job->pageTotal || !(job->gathering = job->pool.take(job->pageTotal)))
            return 0;
        std::memcpy(job->gathering, bytes, length);
        job->gathered = length;
        return 1;
    }
    const size_t take = std::min<size_t>(length, job->pageTotal - job->gathered);
    std::memcpy(job->gathering + job->gathered, bytes, take);
    job->gathered += take;
    if (job->gathered < job->pageTotal)
        return 1;
    // A gathered page is painted, or refused, once: the next message starts a page again.
    uint8_t* page = job->gathering;
    job->gathering = nullptr;
    return takePage(*job, page, job->pageTotal, page);
}

#ifndef FAKERENDER_WITHOUT_FREE
__attribute__((visibility("default")))
#endif
void Sorter_FreeMemBlock(HANDLE handle)
{
    auto* job = static_cast<FakeJob*>(handle);
    if (!job)
        return;
    int freed = 0;
    for (;; ++freed) {
        meta::BandBlock& entry = job->table->BANDBlockData[job->freePos];
        if (!(entry.dwFlag.load(std::memory_order_acquire) & meta::BLOCK_WRITTEN))
            break;
        job->pool.give(entry.pData);
        entry.pData = nullptr;
        entry.dwSize = 0;
        entry.dwFlag.store(meta::BLOCK_FREE, std::memory_order_release);
        job->freePos = job->freePos + 1 >= meta::kBandSlots ? 0 : job->freePos + 1;
    }
    if (job->log)
        std::fprintf(job->log, "Sorter_FreeMemBlock %d\n", freed);
}

__attribute__((visibility("default"))) void Sorter_CloseJob(HANDLE handle)
{
    auto* job = static_cast<FakeJob*>(handle);
    if (!job)
        return;
    // Blocks the driver never wrote go with the job.
    for (meta::BandBlock& entry : job->table->BANDBlockData)
        if (entry.dwFlag.load() != meta::BLOCK_FREE) {
            job->pool.give(entry.pData);
            entry.pData = nullptr;
            entry.dwSize = 0;
            entry.dwFlag.store(meta::BLOCK_FREE);
        }
    job->pool.give(job->gathering);
    if (job->log) {
        std::fprintf(job->log, "Sorter_CloseJob\n");
        std::fclose(job->log);
    }
    delete job;
}

}  // extern "C"
