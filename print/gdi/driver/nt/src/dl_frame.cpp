// The job and page frame of the display list. A job owns one context; each sheet allocates its five
// first buffers at its start and hands the finished page message to the pipeline at its end.
#include "dl_frame.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/format.h"
#include "clock/time.h"
#include "doc_style.h"
#include "drv_log.h"
#include "mcmd.h"
#include "memory/global_memory.h"
#include "page_records.h"
#include "page_statistics.h"
#include "pdev.h"
#include "pipeline.h"
#include "profile/profile.h"
#include "settings.h"

namespace driver {
namespace {

// Left and top of an empty drawn extent. With right and bottom at 0 the rectangle is inverted,
// which marks a sheet on which nothing was drawn.
constexpr LONG kDrawnStartLeast = 0x7FFFFFFF;

// 0 and 1 both give 1, so the result can be used as a divisor in the page count tests below.
int pagesPerSheet(const PDEV& pdev) { return pdev.enviro.priv.dwPagesPerSheet > 1 ? static_cast<int>(pdev.enviro.priv.dwPagesPerSheet) : 1; }
// An unset band height gives 256 lines, which keeps the band divisions away from zero.
int bandHeight(const PDEV& pdev) { return pdev.wBandHeight > 0 ? pdev.wBandHeight : 256; }

// A key missing from the configuration file gives the default in its call, 2 or 1. The values are
// cut to their field widths, so a CMSBitMode of 256 would read as 0.
JobConfig readJobConfig(const PDEV& pdev)
{
    JobConfig cfg;
    cfg.wCompressMode = static_cast<WORD>(GetPrivateProfileIntW(u"RENDER_DEBUG", u"CompressMode", 2, pdev.szCfgPath));
    cfg.bCMSBitMode = static_cast<BYTE>(GetPrivateProfileIntW(u"DRV_DEBUG", u"CMSBitMode", 1, pdev.szCfgPath));
    return cfg;
}

// Releases the sheet's blocks and, when it was dropped before its end, its commands.
void dropSheet(DLCMF_CONTEXT* ctx) { DLCMF_FreePageBlocks(ctx, true); }

// Band index head, one entry per band, every band's commands and band end, then the page end mark.
void writeCommandList(PDEV* pdev, DLCMF_CONTEXT* ctx, int bands)
{
    // In this mode the index entries carry a cost of 0, while the band end commands below still
    // carry the real one.
    const bool costless = (pdev->enviro.priv.wBitsMode & 0x7FFF) == 2;
    std::vector<uint8_t> index(2 + static_cast<size_t>(bands) * meta::kBandIndexEntrySize);
    index[0] = meta::kBandIndexMark;
    index[1] = static_cast<uint8_t>(bands);
    std::vector<uint32_t> counts(bands, 0);
    for (int b = 0; b < bands; ++b) {
        const DLCMF_BAND& band = ctx->Bands[b];
        // The index precedes the commands in the stream, so the chunks are counted in a pass of
        // their own before any command is written.
        for (const DLCMF_CMDCHUNK* chunk = band.pFirstChunk; chunk; chunk = chunk->pNext)
            counts[b] += chunk->wCount;
        writeBandIndexEntry(index.data() + 2 + b * meta::kBandIndexEntrySize, ctx->byBandDest[b] != 0, counts[b],
                            band.dwBytes, costless ? 0 : band.dwCost);
    }
    DLCMF_WriteMetaBlock(ctx, index.data(), static_cast<DWORD>(index.size()));
    for (int b = 0; b < bands; ++b) {
        DLCMF_BAND& band = ctx->Bands[b];
        // Chunks go out in recording order and with their used commands alone: a full one gives
        // 1,280 x 8 = 10,240 bytes.
        for (const DLCMF_CMDCHUNK* chunk = band.pFirstChunk; chunk; chunk = chunk->pNext)
            DLCMF_WriteMetaBlock(ctx, chunk->Commands, chunk->wCount * static_cast<DWORD>(meta::kCommandSize));
        // The commands are now copied into the Meta Command block, so the chunks can go at once.
        // The band end takes its number from counts, as the chunks can no longer be asked.
        DLCMF_FreeBandChunks(band);
        const MCMD_RECORD end = mcmdBandEnd(band.dwCost, static_cast<uint16_t>(counts[b]), band.dwBytes);
        DLCMF_WriteMetaBlock(ctx, end.data(), static_cast<DWORD>(end.size()));
    }
    DLCMF_WriteMetaBlock(ctx, meta::kPageEndMark.data(), static_cast<DWORD>(meta::kPageEndMark.size()));
}

// The drawn area of the sheet, clamped to the surface: size (w << 16 | h) and origin (x << 16 | y),
// in 32-bit arithmetic (an empty sheet gives 0x80010001 and 0xFFFFFFFF).
void writeDrawnArea(const PDEV& pdev, uint8_t* info)
{
    const RECTL& r = pdev.rclDrawn;
    const uint32_t right = static_cast<uint32_t>(std::min(r.right, pdev.lSurfWidth));
    const uint32_t bottom = static_cast<uint32_t>(std::min(r.bottom, pdev.lSurfHeight));
    const uint32_t left = static_cast<uint32_t>(r.left), top = static_cast<uint32_t>(r.top);
    // A drawn area from (100, 50) to (700, 250) gives the size 600 << 16 | 200 = 0x025800C8 and
    // the origin 0x00640032. Unsigned values let the inverted rectangle of an empty sheet wrap in
    // a defined way.
    meta::PageInfo::dwDrawnSize::write(info, ((right - left) << 16) | (bottom - top));
    meta::PageInfo::dwDrawnOrigin::write(info, (left << 16) | top);
}

// The block records as the page information carries them inside the driver.
void writeDescriptors(const DLCMF_CONTEXT& ctx, uint8_t* info)
{
    using PI = meta::PageInfo;
    // Listed in DlBlock order, since the loop uses one index for this table and for ctx.Blocks.
    const size_t at[kDlBlockCount] = {PI::descMetaCommand::offset, PI::descColorRop::offset, PI::descBitBlt::offset,
                                      PI::descGraph::offset, PI::descFont::offset};
    for (int i = 0; i < kDlBlockCount; ++i) {
        const DLCMF_BLOCK& block = ctx.Blocks[i];
        // Address, total and used bytes describe the first buffer; of the pieces just their byte
        // sum is given here. The pieces themselves travel in the PageBlock lists.
        meta::BlockDesc::qwAddress::write(info + at[i], reinterpret_cast<uintptr_t>(block.pFirst));
        meta::BlockDesc::dwTotal::write(info + at[i], block.dwCapacity);
        meta::BlockDesc::dwChained::write(info + at[i], block.dwChained);
        meta::BlockDesc::dwUsed::write(info + at[i], block.dwUsed);
    }
}

// Lists the first buffer and then the pieces in chain order, the order in which blockOffset
// counted the bytes. Lengths are the used bytes, not the capacities, because the last piece may
// have free room at its end.
PageBlock pageBlock(const DLCMF_BLOCK& block)
{
    PageBlock out;
    out.first = {block.pFirst, block.dwUsed};
    for (const DLCMF_PIECE* piece = block.pHead; piece; piece = piece->pNext)
        out.pieces.emplace_back(piece->pData, piece->dwSize);
    return out;
}

void logCompletionTime()
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    logStep(ps::format("DLCMF_CloseJob completed at %02u:%02u:%02u.%03u", t.wHour, t.wMinute, t.wSecond,
                       t.wMilliseconds).c_str());
}

}  // namespace

// Rounds up, so a last partial band counts: 7,016 lines in bands of 256 give (256 + 7,015) / 256 =
// 28.
int jobBandCount(const PDEV& pdev)
{
    const int band = bandHeight(pdev);
    const int height = pdev.SheetForm.wPrintHeight;
    const DrvPrivate& p = pdev.enviro.priv;
    // A booklet page covers half the print height unless long-edge paper is fed by its long edge:
    // 7,016 lines become 3,508, which need 14 bands of 256.
    if (isBookletStyle(p) && !(p.wFeedLongEdge == 1 && IsLongEdgePaper(&pdev)))
        return static_cast<int>((height * 0.5 + band - 1) / band);
    return (band + height - 1) / band;
}

void GX_ResetDrawn(PDEV* pdev) { pdev->rclDrawn = RECTL{kDrawnStartLeast, kDrawnStartLeast, 0, 0}; }

// Clears each work buffer reference after freeing it, so a repeated call finds nothing left to
// free.
void GX_ResetTextState(PDEV* pdev)
{
    pdev->TextState[0] = -1;
    pdev->TextState[1] = 0;
    pdev->TextState[2] = 1;
    for (BYTE*& work : pdev->pTextWork) {
        if (work)
            GlobalFree(work);
        work = nullptr;
    }
}

// Returns nullptr when the band count is out of range or memory is short. The caller must register
// the context and fill its job record. GPTR clears the memory, so blocks and chunk lists start out
// empty and the context can be released at any time.
DLCMF_CONTEXT* DLCMF_NewContext(const PDEV& pdev)
{
    const int bands = jobBandCount(pdev);
    if (bands < 1 || bands > kMaxDlBands)
        return nullptr;
    // One record more than there are bands: 28 bands get 29 records, and loops over all records
    // run up to and including wBandCount.
    const size_t size = sizeof(DLCMF_CONTEXT) + (bands + 1) * sizeof(DLCMF_BAND);
    auto* ctx = static_cast<DLCMF_CONTEXT*>(GlobalAlloc(GPTR, size));
    if (!ctx)
        return nullptr;
    ctx->dwSize = static_cast<DWORD>(size);
    ctx->wBandCount = static_cast<WORD>(bands);
    // The band records lie directly behind the context, so freeing the context frees them too.
    ctx->Bands = reinterpret_cast<DLCMF_BAND*>(ctx + 1);
    return ctx;
}

// Builds a whole job record but keeps its information part, kJobInfoSize bytes. The configuration
// file is read again on each call.
void DLCMF_FillJobRecord(DLCMF_CONTEXT* ctx, const PDEV& pdev)
{
    const std::vector<uint8_t> record = DLCMF_FillJobInfo(pdev, readJobConfig(pdev));
    std::memcpy(ctx->JobInfo, meta::JobHead::info::at(record.data()), meta::kJobInfoSize);
}

// The order matters. Dropping the sheet may put large pieces among the spares, which are filed
// under the addresses of this context's blocks, so the spares go next and the context last. It is
// unregistered before it is freed, so that adoptDisplayList cannot hand out a dead address. The
// caller clears its own pDisplayList.
void DLCMF_ReleaseContext(DLCMF_CONTEXT* ctx)
{
    if (!ctx)
        return;
    dropSheet(ctx);
    DLCMF_ReleaseSpares(ctx);
    unregisterDisplayList(ctx);
    GlobalFree(ctx);
}

// Returns 1 on success, 0 when the band count is out of range (an existing context is then left
// alone), and -4 when the new context cannot be allocated.
int DLCMF_OpenJob(PDEV* pdev)
{
    const int bands = jobBandCount(*pdev);
    if (bands < 1 || bands > kMaxDlBands)
        return 0;
    // A reset before the first page leaves the old job's empty context here; the new job replaces it.
    DLCMF_ReleaseContext(pdev->pDisplayList);
    // Cleared before the allocation, so a failure leaves no reference to the freed context.
    pdev->pDisplayList = nullptr;
    DLCMF_CONTEXT* ctx = DLCMF_NewContext(*pdev);
    if (!ctx)
        return -4;
    pdev->pDisplayList = ctx;
    registerDisplayList(ctx, pdev);

    // Done before the job record is built from the instance below.
    if (pdev->hPrinter) {
        pdev->enviro.priv.wPrnFileFormat = 2;
        pdev->dwDebugOpt = static_cast<INT>(GetPrivateProfileIntW(u"RENDER_DEBUG", u"DebugOpt", 0, pdev->szCfgPath));
    }
    DLCMF_FillJobRecord(ctx, *pdev);
    ctx->hPrinter = pdev->hPrinter;
    GX_ResetDrawn(pdev);
    // The job width is the value every logical page start copies back into wHairlineWidth.
    pdev->wJobHairlineWidth = pdev->wHairlineWidth = 3;
    return 1;
}

// Ends a page still open, completes the page count, closes the pipeline's job and then frees the
// context. Without a context there is nothing to close and the result is TRUE.
int DLCMF_CloseJob(PDEV* pdev, int sendFlag)
{
    DLCMF_CONTEXT* ctx = displayList(pdev);
    if (!ctx)
        return TRUE;
    if (pdev->bPageOpen) {
        const int n = pagesPerSheet(*pdev);
        // The sheet already holds earlier logical pages, so it is sent whatever sendFlag says.
        // With 4 pages per sheet and wLogicalPage 6, 6 % 4 = 2: page 5 is on it. At page 5 the
        // remainder is 1 and the tests below decide.
        if (n >= 2 && pdev->wLogicalPage % n != 1)
            DLCMF_EndPage(pdev, 1);
        else if (ctx->dwPageCmdCount == 0 && ctx->Blocks[0].pFirst) {
            // The sheet never reaches the pipeline, so it does not count among the job's sheets.
            dropSheet(ctx);
            if (pdev->wPhysPageCount)
                --pdev->wPhysPageCount;
        }
        else
            DLCMF_EndPage(pdev, sendFlag);
        // Cleared after DLCMF_EndPage, which refuses to work on a closed page.
        pdev->bPageOpen = 0;
    }
    // This style needs a multiple of four pages: after 6, two blank ones follow. The loop relies
    // on PM_SendBlankPage raising wPhysPageCount, and stops when a blank page fails.
    if (docStyle(pdev->enviro.priv) == meta::DocStyle::FifthStyle && !(pdev->flPageState & kJobAborted))
        while (pdev->wPhysPageCount % 4 != 0)
            if (!PM_SendBlankPage(pdev))
                break;
    const int result = PM_CloseJob(pdev, ctx->hPrinter);
    logCompletionTime();
    // Follows PM_CloseJob, which still takes the printer handle from the context. Pieces, spares,
    // registration and context then go in the same order as in DLCMF_ReleaseContext.
    dropSheet(ctx);
    GX_FreeGlyphCache(pdev);
    DLCMF_ReleaseSpares(ctx);
    unregisterDisplayList(ctx);
    GlobalFree(ctx);
    pdev->pDisplayList = nullptr;
    return result;
}

// Opens a logical page, and a new sheet when the previous one is full. A call while a page is open
// changes nothing and returns 1.
int DLCMF_LogicalPageStart(PDEV* pdev)
{
    if (pdev->bPageOpen)
        return 1;
    pdev->wHairlineWidth = pdev->wJobHairlineWidth;
    pdev->Pattern = {};     // the page pattern is counted afresh on every page
    const int n = pagesPerSheet(*pdev);
    int result = 1;
    // wLogicalPage still counts the pages before this one. With 2 per sheet, page 2 sees 1 % 2 = 1
    // and joins the open sheet; page 3 sees 2 % 2 = 0 and starts another.
    if (pdev->wLogicalPage % n != 0) {
        pdev->bPageOpen = 1;
        ++pdev->wLogicalPage;
    } else {
        result = DLCMF_StartPage(pdev);
        // Counters and the open flag move only after a successful start, so a failed one leaves
        // the numbering as it was.
        if (result == 1) {
            ++pdev->wLogicalPage;
            ++pdev->wPhysPageCount;
            pdev->bPageOpen = 1;
            pdev->dwBrushOrdinal = 1;
            GX_ResetPending(pdev);
            GX_FreeGlyphCache(pdev);
        }
    }
    const bool landscape = pdev->wOrientation == 2;
    if (landscape && pdev->wLogicalPage == 1)
        pdev->flPageState |= kFirstLandscape;
    // The first logical page of a sheet sets the orientation flag for the whole sheet; later pages
    // leave it alone.
    if (n > 1 && pdev->wLogicalPage % n == 1) {
        if (landscape)
            pdev->flPageState |= kLandscapeSheet;
        else
            pdev->flPageState &= ~kLandscapeSheet;
    }
    AdjPageOrigin(pdev);
    return result;
}

// Closes a logical page; the sheet itself ends with its last logical page.
int DLCMF_LogicalPageEnd(PDEV* pdev, int sendFlag)
{
    if (!pdev->bPageOpen)
        return 1;
    // Pending spans and pixels must become commands while the sheet is open, and before the
    // border, which is thus recorded after the page's content.
    FlushScanline(pdev);
    GX_FlushPixels(pdev);
    if (pdev->enviro.priv.dwPageBorder)
        DLCMF_DrawPageBorder(pdev);
    GX_NotePageStatistics(*pdev);
    // With 4 pages per sheet, pages 1 to 3 return here and page 4 goes on to end the sheet.
    if (pdev->wLogicalPage % pagesPerSheet(*pdev) != 0) {
        pdev->bPageOpen = 0;
        return 1;
    }
    const int result = DLCMF_EndPage(pdev, sendFlag);
    pdev->bPageOpen = 0;
    return result;
}

// Returns 1, -1 without a context or after an abort, or -2 when a first buffer cannot be
// allocated.
int DLCMF_StartPage(PDEV* pdev)
{
    DLCMF_CONTEXT* ctx = displayList(pdev);
    if (!ctx || (pdev->flPageState & kJobAborted))
        return -1;
    ctx->dwPageCmdCount = 0;
    ctx->byFirstRop = ctx->byFirstBk = 0;
    ctx->dwFirstColor = 0;
    ctx->lXorRun = ctx->lXorStep = 0;
    ctx->dwPageStarted = 1;
    GX_ResetDrawn(pdev);
    // Must come before the allocations below, as it empties the block records and would release
    // the new buffers.
    dropSheet(ctx);
    for (int i = 0; i < kDlBlockCount; ++i) {
        DLCMF_BLOCK& block = ctx->Blocks[i];
        block.pFirst = static_cast<BYTE*>(GlobalAlloc(GPTR, kFirstBufferSize[i]));
        if (!block.pFirst) {
            // Releases the buffers already allocated for this sheet, so a failed start leaves all
            // five blocks empty.
            dropSheet(ctx);
            return -2;
        }
        block.dwCapacity = kFirstBufferSize[i];
        // The context's block order is the page information's: Meta Command, ColorRop, BitBlt, Graph, Font.
        static constexpr meta::Block kTagOf[kDlBlockCount] = {meta::Block::MetaCommand, meta::Block::ColorRop,
                                                              meta::Block::BitBlt, meta::Block::Graph, meta::Block::Font};
        // The tags are indexed in stream order, which differs from the context's order, hence the
        // mapping.
        const auto tag = meta::kBlockTags[static_cast<int>(kTagOf[i])];
        std::memcpy(block.pFirst, tag.data(), meta::kTagSize);
        // Data starts behind the tag, so no stored data has offset 0 and the data writers can
        // return 0 for nothing stored.
        block.dwUsed = meta::kTagSize;
    }
    for (int b = 0; b <= ctx->wBandCount; ++b) {
        DLCMF_BAND& band = ctx->Bands[b];
        band.dwBytes = band.dwCost = 0;
        // No colour is current yet, so a band's first colour is not mistaken for a repeat.
        band.dwLastColor = 0xFFFFFFFF;
    }
    std::memset(ctx->byBandDest, 0, sizeof ctx->byBandDest);
    return 1;
}

// Completes the sheet's command list and hands the page to the pipeline. The sheet's blocks are
// released on each path past the first check; -1 means no open page or an aborted job.
int DLCMF_EndPage(PDEV* pdev, int sendFlag)
{
    DLCMF_CONTEXT* ctx = displayList(pdev);
    if (!ctx || !pdev->bPageOpen)
        return -1;
    const int band = bandHeight(*pdev);
    std::vector<uint8_t> info = DLCMF_FillPageInfo(*pdev, 0);
    const int pageHeight = meta::PageInfo::wPageHeight::read(info.data());
    // The page may need fewer bands than the job's context has. The upper limit keeps the command
    // list within the allocated band records, the lower one gives even a page of height 0 one
    // band.
    const int bands = std::clamp((band + pageHeight - 1) / band, 1, static_cast<int>(ctx->wBandCount));
    meta::PageInfo::wBandCount::write(info.data(), static_cast<uint16_t>(bands));
    meta::PageInfo::dwDocPattern::write(info.data(), pdev->Pattern.dwFound);
    writeCommandList(pdev, ctx, bands);
    GX_NotePageStatistics(*pdev);
    GX_ResetSheetStatistics(*pdev);
    // The sheet is discarded on request, which counts as success; its statistics have been noted
    // by then.
    if (!sendFlag) {
        dropSheet(ctx);
        return 1;
    }
    if (pdev->flPageState & kJobAborted) {
        dropSheet(ctx);
        return -1;
    }
    // Must follow writeCommandList, which still adds to the Meta Command block: taken earlier, the
    // used and chained sizes would be too small.
    writeDescriptors(*ctx, info.data());
    writeDrawnArea(*pdev, info.data());
    PageHandOff page;
    page.jobInfo = {ctx->JobInfo, meta::kJobInfoSize};
    page.pageInfo = {info.data(), info.size()};
    // Stream order: Meta Command, BitBlt, Graph, ColorRop, Font.
    page.blocks = {pageBlock(ctx->block(DlBlock::MetaCommand)), pageBlock(ctx->block(DlBlock::BitBlt)),
                   pageBlock(ctx->block(DlBlock::Graph)), pageBlock(ctx->block(DlBlock::ColorRop)),
                   pageBlock(ctx->block(DlBlock::Font))};
    const int result = PM_AddAPage(pdev, ctx->hPrinter, page);
    // The blocks are released only after PM_AddAPage has returned, since the page was described
    // from their memory.
    dropSheet(ctx);
    return result;
}

}  // namespace driver
