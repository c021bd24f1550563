// The fake renderer: takes the driver's messages by the renderer's rules and echoes them into the
// band-block table (the job record as one kind-1 block, each page as one kind-2 block), so the spool holds
// exactly what the driver sent. Refusals and a call log are set through the environment:
//   FAKERENDER_REFUSE_PAGES=n  refuse the first n offers of each page
//   FAKERENDER_REFUSE_END=n    refuse the first n offers of "GDIJ"
//   FAKERENDER_LOG=file        one line per call
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/exports.h"

namespace {

struct FakeJob {
    meta::BANDBlockData* table = nullptr;
    int freePos = 0;
    std::vector<uint8_t> gathering;   // a page arriving in pieces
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

// Puts one block into the slot at the fill position; false when the slot is still busy.
bool echo(FakeJob& job, const uint8_t* bytes, size_t length, uint32_t kind)
{
    const int slot = fillPos(job);
    meta::BandBlock& entry = job.table->BANDBlockData[slot];
    if (entry.dwFlag.load(std::memory_order_acquire) != meta::BLOCK_FREE)
        return false;
    auto* copy = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (!copy)
        return false;
    std::memcpy(copy, bytes, length);
    entry.pData = copy;
    entry.dwSize = static_cast<uint32_t>(length);
    entry.dwFlag.store(kind, std::memory_order_release);
    job.table->dwFillPos.store(static_cast<uint32_t>(slot + 1 >= meta::kBandSlots ? 0 : slot + 1));
    return true;
}

void logPage(FakeJob& job, const uint8_t* page, size_t length, int result)
{
    if (!job.log)
        return;
    std::fprintf(job.log, "Sorter_ReceiveMetaData page %zu %d", length, result);
    if (length >= meta::kPageHeadSize)
        for (int i = 0; i < meta::kBlockCount; ++i)
            std::fprintf(job.log, " %u", meta::u32At(page, meta::head::dwBlockSizes + 4 * i));
    std::fputc('\n', job.log);
}

int takePage(FakeJob& job, const uint8_t* page, size_t length)
{
    int result = 0;
    if (job.pageRefusals < job.refusePages) {
        ++job.pageRefusals;
    } else if (echo(job, page, length, meta::BLOCK_PAGE_HEADER)) {
        job.pageRefusals = 0;
        result = 1;
    }
    logPage(job, page, length, result);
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
    const uint32_t tag = length >= 4 ? meta::u32At(bytes, 0) : 0;
    if (job->gathering.empty() && tag == meta::kJobMagic) {
        // The job record: its size word, two low bits aside, must be the record's.
        const bool good = length == meta::kJobHeadSize &&
                          (meta::u16At(bytes, 8) & ~3u) == meta::kJobInfoSizeWord &&
                          echo(*job, bytes, length, meta::BLOCK_JOB_HEADER);
        if (job->log)
            std::fprintf(job->log, "Sorter_ReceiveMetaData job %u %d\n", length, good ? 1 : 0);
        return good ? 1 : 0;
    }
    if (job->gathering.empty() && tag == meta::kJobEndMagic && length == 4) {
        const int result = job->endRefusals < job->refuseEnd ? (++job->endRefusals, 0) : 1;
        if (job->log)
            std::fprintf(job->log, "Sorter_ReceiveMetaData end 4 %d\n", result);
        return result;
    }
    if (job->gathering.empty()) {
        if (length < 8)
            return 0;
        job->pageTotal = static_cast<size_t>(meta::u32At(bytes, meta::head::dwDataSize)) + meta::kPageHeadSize;
        if (length == job->pageTotal)
            return takePage(*job, bytes, length);
        if (length > job->pageTotal)
            return 0;
        job->gathering.assign(bytes, bytes + length);
        return 1;
    }
    const size_t missing = job->pageTotal - job->gathering.size();
    job->gathering.insert(job->gathering.end(), bytes, bytes + std::min<size_t>(length, missing));
    if (job->gathering.size() < job->pageTotal)
        return 1;
    // A gathered page is painted, or refused, once: the next message starts a page again.
    std::vector<uint8_t> page = std::move(job->gathering);
    job->gathering.clear();
    return takePage(*job, page.data(), page.size());
}

#ifndef FAKERENDER_WITHOUT_FREE
__attribute__((visibility("default")))
#endif
void Sorter_FreeMemBlock(HANDLE handle)
{
    auto* job = static_cast<FakeJob*>(handle);
    if (!job)
        return;
    for (;;) {
        meta::BandBlock& entry = job->table->BANDBlockData[job->freePos];
        if (!(entry.dwFlag.load(std::memory_order_acquire) & meta::BLOCK_WRITTEN))
            break;
        std::free(entry.pData);
        entry.pData = nullptr;
        entry.dwSize = 0;
        entry.dwFlag.store(meta::BLOCK_FREE, std::memory_order_release);
        job->freePos = job->freePos + 1 >= meta::kBandSlots ? 0 : job->freePos + 1;
    }
}

__attribute__((visibility("default"))) void Sorter_CloseJob(HANDLE handle)
{
    auto* job = static_cast<FakeJob*>(handle);
    if (!job)
        return;
    // Blocks the driver never wrote go with the job.
    for (meta::BandBlock& entry : job->table->BANDBlockData)
        if (entry.dwFlag.load() != meta::BLOCK_FREE) {
            std::free(entry.pData);
            entry.pData = nullptr;
            entry.dwSize = 0;
            entry.dwFlag.store(meta::BLOCK_FREE);
        }
    if (job->log) {
        std::fprintf(job->log, "Sorter_CloseJob\n");
        std::fclose(job->log);
    }
    delete job;
}

}  // extern "C"
