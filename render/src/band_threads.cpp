// Band threads: groups of bands rendered at once on private copies of the job context, then merged.
#include "band_threads.h"

#include <algorithm>
#include <memory>

#include "colour.h"
#include "debug_dumps.h"
#include "diagnostics.h"
#include "meta_commands.h"
#include "platform_calls.h"
#include "raster.h"
#include "sorter_dc.h"
#include "stream.h"
#include "sync/wait.h"

namespace render {
namespace {

constexpr uint32_t kBuffersFailed = 0xFFFFFFFF;

// A band thread's context for one group: the job's state by value (settings, blocks, colour curves,
// dither tables, the band-block table), and job buffers and a colour cache of its own; its band
// buffers it takes from the job's kept sets when it starts. Null when anything could not be allocated.
std::unique_ptr<SorterDC> makeCopy(const SorterDC& dc)
{
    std::unique_ptr<SorterDC> copy(new (std::nothrow) SorterDC(static_cast<const ContextState&>(dc)));
    if (!copy || AllocJobBuffers(*copy) != 1) return nullptr;
    // Each copy converts with its own saturation cache: the cache writes on every lookup.
    if (dc.pCacheBuckets &&
        ColorCacheControl(*copy, 1, static_cast<int16_t>(pageGet<meta::PageInfo::wSaturation>(dc))) != 1)
        return nullptr;
    return copy;
}

}  // namespace

int GetProcessorCount()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

bool RendersOnBandThreads(const SorterDC& dc)
{
    return dc.OpenMultiThread && !isPoster(dc) && !isBooklet(dc) && !dc.pBandOutput && dc.pShareMemBlk &&
           !dc.turnedStore;
}

std::vector<uint32_t> BandGroupStarts(uint32_t bands, uint32_t threads)
{
    threads = std::max<uint32_t>(1, std::min(threads, bands));
    std::vector<uint32_t> starts;
    uint32_t size = bands / threads + (bands % threads ? 1 : 0), larger = bands % threads;
    for (uint32_t i = 0, band = 0; i < threads && band < bands; ++i) {
        starts.push_back(band);
        if (larger && i == larger) --size;  // the first N mod n groups have the larger size
        band += size;
    }
    return starts;
}

DWORD ThreadProcBands(void* parameter)
{
    auto* param = static_cast<BandThreadParam*>(parameter);
    SorterDC& dc = *param->copy;
    if (param->kept) TakeBandBuffers(dc, *param->kept);
    if (!AllocBandBuffers(dc)) return param->result = kBuffersFailed;
    WhitenBandBuffer(dc);
    DbgViewPrint(&dc, 0, "rdr: ThreadProcBands enter Band No %d,total bands= %d Current time: %d\n", dc.wCurBandNo,
                 static_cast<int>(param->bands), static_cast<int>(GetTickCount()));
    dc.wLinesDone = 0;
    dc.wContentSeen = 0;
    dc.wLeadingBlankLines = 0;
    dc.dwPendingWhiteBands = 0;
    const BandGroup group{static_cast<uint32_t>(dc.wCurBandNo) + param->bands, param->index == 0};
    int result = GetBandsData(dc, 4096, &group);
    EndBandBuffers(dc);
    // The buffers go back to the job white, while the other threads still draw.
    if (param->kept) KeepBandBuffers(dc, *param->kept);
    return param->result = static_cast<uint32_t>(result);
}

int CreateBandThreads(SorterDC& dc)
{
    const DWORD started = GetTickCount();
    const uint32_t fillAtStart = dc.pShareMemBlk->dwFillPos.load();
    const uint32_t N = dc.wBandsInPage;
    const std::vector<uint32_t> starts = BandGroupStarts(N, static_cast<uint32_t>(GetProcessorCount()));
    const size_t n = starts.size();

    // Every copy exists before the first thread starts, so a failure leaves nothing running. The
    // copies, and all they allocated, go when this returns.
    std::vector<std::unique_ptr<SorterDC>> copies(n);
    std::vector<BandThreadParam> params(n);
    if (dc.threadBands.size() < n) dc.threadBands.resize(n);
    for (size_t i = 0; i < n; ++i) {
        copies[i] = makeCopy(dc);
        if (!copies[i]) {
            DbgLogFile(&dc, 0, "malloc failed");
            return 0;
        }
        params[i].copy = copies[i].get();
        params[i].index = static_cast<uint32_t>(i);
        params[i].kept = &dc.threadBands[i];
        params[i].bands = (i + 1 < n ? starts[i + 1] : N) - starts[i];
    }

    const auto blockData = dc.blockData;
    const auto blockHandle = dc.blockHandle;
    BlockCursor& commands = dc.blocks[static_cast<int>(meta::Block::MetaCommand)];
    std::vector<HANDLE> threads;
    auto start = [&](size_t i) {
        BandThreadParam& p = params[i];
        p.commands = commands.data;
        p.cursor = commands.readPos;
        p.end = commands.length;
        p.copy->blocks[static_cast<int>(meta::Block::MetaCommand)].readPos = commands.readPos;
        p.copy->wCurBandNo = static_cast<uint16_t>(starts[i]);
        p.copy->wMetaUsedUp = dc.wMetaUsedUp;
        HANDLE thread = CreateThread(nullptr, 0, ThreadProcBands, &p, 0, nullptr);
        if (thread) SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
        else p.result = kBuffersFailed;
        threads.push_back(thread);
    };
    // Walk the commands, reading only opcodes; each thread starts as soon as its first band is found.
    uint32_t band = dc.wCurBandNo;
    size_t next = 0;
    if (next < n && band >= starts[next]) start(next++);
    while (next < n && !dc.wMetaUsedUp) {
        if (commands.readPos + meta::kCommandSize > commands.length) {
            dc.wMetaUsedUp = 1;
            break;
        }
        uint8_t opcode = commands.data[commands.readPos];
        commands.readPos += meta::kCommandSize;
        if (commands.readPos + meta::kCommandSize > commands.length) dc.wMetaUsedUp = 1;
        if (opcode == meta::MCMD_OP_BANDEND && ++band == starts[next]) start(next++);
    }
    // Groups the stream never reached still send their bands, as empty ones.
    while (next < n) start(next++);

    std::vector<HANDLE> live;
    for (HANDLE t : threads)
        if (t) live.push_back(t);
    DWORD wait = live.empty() ? WAIT_OBJECT_0
                              : WaitForMultipleObjects(static_cast<DWORD>(live.size()), live.data(), TRUE, INFINITE);
    dc.wCurBandNo = static_cast<uint16_t>(N);

    // Merge: the blocks the copies allocated for their bands become the job's, freed with the job.
    // Each copy changed only its own bands' slots, so a slot is taken from the copy that changed it.
    bool failed = false, inked = false;
    for (const BandThreadParam& p : params) {
        const SorterDC& copy = *p.copy;
        for (uint32_t slot = 0; slot < meta::kBandSlots; ++slot)
            if (copy.blockData[slot] != blockData[slot] || copy.blockHandle[slot] != blockHandle[slot]) {
                dc.blockData[slot] = copy.blockData[slot];
                dc.blockHandle[slot] = copy.blockHandle[slot];
            }
        failed = failed || p.result == 0 || p.result == kBuffersFailed;
        inked = inked || copy.bGroupInked;
    }
    if (wait != WAIT_FAILED)
        for (HANDLE t : live) CloseHandle(t);
    uint32_t fill = fillAtStart + N;
    dc.pShareMemBlk->dwFillPos.store(fill >= meta::kBandSlots ? fill - meta::kBandSlots : fill);
    // The page's blank state covers every group, not only the last one.
    dc.bBlankPageMark = 1;
    pl::GDIBandHeader::bAllEmpty::write(dc.MultiBit.data(), inked ? 0 : 1);
    sendPLPageEnd(dc);
    DbgLogFile(&dc, 0, "rdr thread total used %d ms", static_cast<int>(GetTickCount() - started));
    return failed ? 0 : 1;
}

}  // namespace render
