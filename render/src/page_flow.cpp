// Page flow: the page path and the job end of Sorter_PaintAPage.
#include "page_flow.h"

#include <algorithm>
#include <cstring>

#include "band_blocks.h"
#include "colour.h"
#include "dither.h"
#include "diagnostics.h"
#include "placement.h"
#include "platform_calls.h"
#include "raster.h"
#include "sorter_dc.h"
#include "stream.h"

namespace render {
namespace {

// The used length of a block, from its descriptor in the page information.
uint32_t blockLength(const uint8_t* pageInfo, size_t descriptor)
{
    return meta::u32At(pageInfo, descriptor + meta::desc::dwUsed);
}

constexpr size_t kDescriptorsInStreamOrder[meta::kBlockCount] = {
    meta::page::descMetaCommand, meta::page::descBitBlt, meta::page::descGraph, meta::page::descColorRop,
    meta::page::descFont};

// State the page path may change and restores when it refuses a page.
struct JobState {
    uint16_t pageNo;
    uint16_t docStyle;
    uint8_t duplexOn;
};

}  // namespace

uint32_t PageBlocksLength(const uint8_t* pageInfo)
{
    uint64_t total = 0;
    for (size_t d : kDescriptorsInStreamOrder) total += blockLength(pageInfo, d);
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

int SetPageDataPointers(SorterDC& dc, const uint8_t* pageInfo)
{
    const uint8_t* data = pageInfo + meta::kPageInfoSize;
    for (int b = 0; b < meta::kBlockCount; ++b) {
        uint32_t length = blockLength(pageInfo, kDescriptorsInStreamOrder[b]);
        dc.blocks[b] = {data, length, 0};
        data += length;
    }
    return 1;
}

int InitMetaBlocks(SorterDC& dc, const uint8_t* pageInfo)
{
    for (int b = 0; b < meta::kBlockCount; ++b) {
        BlockCursor& cursor = dc.blocks[b];
        if (cursor.length < meta::kTagSize ||
            std::memcmp(cursor.data, meta::kBlockTags[b].data(), meta::kTagSize) != 0)
            return 0;
        cursor.readPos = meta::kTagSize;
    }
    dc.wMetaUsedUp = 0;
    uint32_t width = meta::u16At(pageInfo, meta::page::wPageWidth);
    uint32_t drawnSize = meta::u32At(pageInfo, meta::page::dwDrawnSize);
    uint32_t drawnLeft = meta::u32At(pageInfo, meta::page::dwDrawnOrigin) >> 16;
    uint32_t bandWidth;
    // A drawn area reaching past the page (an empty page's marker words) counts as none.
    bool noDrawnArea = drawnSize == 0 || (drawnSize >> 16) + drawnLeft > width;
    if (noDrawnArea || duplexMode(dc) == 3)
        bandWidth = roundUp(width, 128);
    else
        bandWidth = roundUp((drawnSize >> 16) + drawnLeft, 128);
    if (dc.wKeepCompatible == 1) bandWidth = roundUp(width, 32);
    dc.wBandWidth = static_cast<uint16_t>(bandWidth);
    dc.wBandHeight = dc.wBandHeightCfg;
    if (!dc.wBandHeight) return 0;  // a band height of 0 from the configuration cannot band a page
    if (duplexMode(dc) == 3 && dc.dwBookletSide == 2) {
        uint32_t height = meta::u16At(pageInfo, meta::page::wPageHeight);
        dc.dwRemainderLines = height % dc.wBandHeight;
        dc.dwLastBandIndex = (height + dc.wBandHeight - 1) / dc.wBandHeight - 1;
    }
    return 1;
}

int SetupPageColor(SorterDC& dc)
{
    ResetColorState(dc);
    SetColorAdjust(dc, static_cast<int16_t>(pageU16(dc, 126)), static_cast<int16_t>(pageU16(dc, 128)),
                   static_cast<int16_t>(pageU16(dc, 130)), static_cast<int16_t>(pageU16(dc, 120)),
                   static_cast<int16_t>(pageU16(dc, 122)));
    uint16_t saturation = pageU16(dc, meta::page::wSaturation);
    dc.bCacheOn = saturation == 50 ? 0 : 1;
    ColorCacheControl(dc, 1, saturation);
    dc.pfnColorTransfer = ColorTransferAdjusted;
    uint16_t bits = pageU16(dc, meta::page::wBitsMode) & 0x7FFF;
    SetupDither(dc, bits == 1 ? 8 : bits == 4 ? 9 : pageU16(dc, meta::page::wDither));
    return 1;
}

int LoadPageInfo(SorterDC& dc, const uint8_t* pageInfo)
{
    if ((meta::u16At(pageInfo, meta::page::wPageInfoSize) & ~3u) != meta::kPageInfoSize) return 0;
    std::memcpy(dc.PageInfo.data(), pageInfo, meta::kPageInfoSize);
    meta::setU16(dc.PageInfo.data(), meta::page::bitPerColor, 2);
    dc.wCurBandNo = 0;
    dc.bColorTransferChosen = 0;  // band end chooses the page's colour routine anew
    ++dc.wCurPageNo;
    if (!InitMetaBlocks(dc, pageInfo)) return 0;
    const uint8_t* colour = pageInfo + meta::page::bColorSettings;
    bool secondOfPair = duplexMode(dc) == 3 && dc.dwBookletSide == 2;
    if (std::memcmp(colour, dc.bLastColorSet.data(), 8) != 0 || (dc.dwRenderState & 0x40) || secondOfPair) {
        if (!SetupPageColor(dc)) return 0;
    }
    std::memcpy(dc.bLastColorSet.data(), colour, 8);
    dc.dwPageFinished = 0;
    dc.dwPageWord2 = 0;
    return 1;
}

int LoadBandIndex(SorterDC& dc)
{
    // Band index: after the tag, the byte 0x20 and the band count, then 16 bytes per band.
    BlockCursor& commands = dc.blocks[static_cast<int>(meta::Block::MetaCommand)];
    if (commands.length < commands.readPos + 2) return 0;
    uint32_t indexed = commands.data[commands.readPos + 1];
    uint32_t available = (commands.length - commands.readPos - 2) / meta::kBandIndexEntrySize;
    uint32_t taken = std::min<uint32_t>({indexed, available, static_cast<uint32_t>(meta::kMaxBands)});
    dc.bandIndex.fill(0);
    std::memcpy(dc.bandIndex.data(), commands.data + commands.readPos + 2, taken * meta::kBandIndexEntrySize);
    commands.readPos += 2 + taken * meta::kBandIndexEntrySize;
    uint32_t height = pageU16(dc, meta::page::wPageHeight);
    dc.wBandsInPage = static_cast<uint16_t>((height + dc.wBandHeight - 1) / dc.wBandHeight);
    if (dc.wBandsInPage != pageU16(dc, meta::page::wBandCount)) {
        DbgLogFile(&dc, 0, "page %d refused: %d bands, page information counts %d", dc.wCurPageNo, dc.wBandsInPage,
                   pageU16(dc, meta::page::wBandCount));
        return 0;
    }
    return 1;
}

int DecidePageRotation(SorterDC& dc)
{
    if (jobU16(dc, meta::job::wFeedLongEdge) != 0) return 1;
    struct Row {
        uint16_t a, d, p;
        int parity;  // 0 even, 1 odd, -1 any
    };
    static constexpr Row kTurned[] = {{1, 1, 1, 0}, {1, 4, 1, 0}, {1, 1, 2, 0}, {1, 2, 2, -1},
                                      {1, 4, 2, 1}, {2, 2, 2, 0}, {2, 1, 1, -1}, {2, 2, 1, 0}};
    uint16_t a = jobU16(dc, meta::job::wSheetOrientation), d = duplexMode(dc),
             p = pageU16(dc, meta::page::wOrientation);
    int parity = dc.wCurPageNo % 2;
    dc.wRotatePage = 0;
    for (const Row& row : kTurned)
        if (row.a == a && row.d == d && row.p == p && (row.parity < 0 || row.parity == parity)) dc.wRotatePage = 1;
    return 1;
}

void SetPosterTile(SorterDC& dc)
{
    uint16_t layout = jobU16(dc, meta::job::wLayoutCode);
    uint32_t W = pageU16(dc, meta::page::wPageWidth), H = pageU16(dc, meta::page::wPageHeight);
    uint32_t B = dc.wBandHeight ? dc.wBandHeight : 1;
    uint32_t tileW, tileH, x, y;
    if (layout == 12) {
        tileW = (W + 254) / 2;
        tileH = H;
        uint32_t i = dc.wTileIndex;
        if (i == 0 || i == 2) {
            x = 0;
            dc.wTileIndex = 0;
        } else {
            x = W - tileW;
        }
        y = 0;
    } else {
        uint32_t n = layout / 11;
        tileW = W / n;
        tileH = H / n;
        uint32_t i = dc.wTileIndex % (n * n);
        if (i == 0) dc.wTileIndex = 0;
        uint32_t c = i % n, r = i / n;
        x = c < n - 1 ? c * tileW : W - tileW;
        y = r < n - 1 ? r * tileH : H - tileH;
    }
    dc.wTileWidth = static_cast<uint16_t>(tileW);
    dc.wTileHeight = static_cast<uint16_t>(tileH);
    dc.wTileX = static_cast<uint16_t>(x);
    dc.wTileY = static_cast<uint16_t>(y);
    dc.wTileLineWidth = static_cast<uint16_t>(roundUp(tileW, 128));
    dc.wTileBands = static_cast<uint16_t>((tileH + B - 1) / B);
    dc.wTileBottom = static_cast<uint16_t>(y + tileH);
    if (dc.wRotatePage && layout != 12) {
        uint32_t n = layout / 11;
        int64_t offset = (static_cast<int64_t>(n * n) - 1 - 2 * dc.wTileIndex) * (dc.wTileBands + 1);
        int64_t start = (static_cast<int64_t>(dc.pShareMemBlk->dwFillPos.load()) + offset) % meta::kBandSlots;
        if (start < 0) start += meta::kBandSlots;
        dc.dwStartPosition = static_cast<uint32_t>(start);
    }
}

namespace {

int jobEnd(SorterDC& dc)
{
    uint16_t mode = duplexMode(dc);
    bool sides = mode == 1 || mode == 2 || mode == 4;
    auto finish = [&](bool logText) -> int {
        if (dc.bFileMode) return SendManualDuplexPages(dc);
        if (!dc.bCollateCopy) {
            if (logText) DbgViewPrint(&dc, 0, "!!!!!!!!Page End!!!!!!!!Page %d - 1\n", dc.wCurPageNo);
            return 1;
        }
        if (!(dc.dwRenderState & kStateJobHeaderSent)) return 1;  // nothing was printed to copy
        SystemDebugger("Rdr: invoke CollateCopySend then return\n");
        return CollateCopySend(dc);
    };
    if (!sides) return finish(true);
    if (dc.wCurPageNo % 2 == 0) return finish(false);
    // The last sheet has no back side: send it blank.
    dc.bBlankPage = 1;
    ++dc.wCurPageNo;
    SendBlankBackPage(dc);
    if (dc.bFileMode) SendManualDuplexPages(dc);
    if (dc.bCollateCopy) CollateCopySave(dc);
    dc.bBlankPage = 0;
    if (!jobU16(dc, meta::job::wLastInsert) && !dc.bFileMode && !dc.bCollateCopy) return 1;
    if (dc.bCollateCopy) dc.bCollateCopyProcessFlag = 1;
    return 0;
}

int pagePath(SorterDC& dc, const uint8_t* pageInfo)
{
    if (!(dc.dwRenderState & kStateJobHeaderSent)) {
        DbgViewPrint(&dc, 3, "Rdr: Sorter_PaintAPage invoke SendJobHeader\n");
        if (!SendJobHeader(dc, pageInfo)) return 0;
        dc.dwRenderState |= kStateJobHeaderSent;
    }
    if ((meta::u16At(pageInfo, meta::page::wPageInfoSize) & ~3u) != meta::kPageInfoSize) return 0;
    JobState before{dc.wCurPageNo, jobU16(dc, meta::job::wDocStyle), dc.bDuplexOn};
    auto refuse = [&] {
        dc.wCurPageNo = before.pageNo;
        meta::setU16(dc.JobInfo.data(), meta::job::wDocStyle, before.docStyle);
        dc.bDuplexOn = before.duplexOn;
        return 0;
    };
    uint16_t mode = duplexMode(dc);
    if ((mode == 1 || mode == 2 || mode == 4) && dc.wCurPageNo >= 1) {
        ++dc.wCurPageNo;
        bool back = dc.wCurPageNo % 2 == 0;
        uint16_t paper = meta::u16At(pageInfo, meta::page::wPaperCode), tray = meta::u16At(pageInfo, meta::page::wTray),
                 media = meta::u16At(pageInfo, meta::page::wMediaCode);
        if (back && (paper != dc.wLastPaper || tray != dc.wLastTray || media != dc.wLastMedia)) {
            BuildBandOrder(dc);
            SendBlankBackPage(dc);
            ++dc.wCurPageNo;
        }
        --dc.wCurPageNo;
    }
    SetPageDataPointers(dc, pageInfo);
    // Every page takes the first page's bits mode.
    uint8_t info[meta::kPageInfoSize];
    std::memcpy(info, pageInfo, sizeof info);
    meta::setU16(info, meta::page::wBitsMode, dc.wFirstPageBits);
    if (!LoadPageInfo(dc, info)) return refuse();
    dc.wSavedDocStyle = jobU16(dc, meta::job::wDocStyle);
    dc.bSavedDuplexOn = dc.bDuplexOn;
    auto restore = [&] {
        meta::setU16(dc.JobInfo.data(), meta::job::wDocStyle, dc.wSavedDocStyle);
        dc.bDuplexOn = dc.bSavedDuplexOn;
    };
    if (mode >= 1 && mode <= 4) CheckDuplexPaper(dc);
    mode = duplexMode(dc);
    bool secondOfPair = false;
    if (mode == 3) {
        dc.dwBookletSide = dc.wCurPageNo % 2 ? 1 : 2;
        secondOfPair = dc.dwBookletSide == 2;
        if (jobU16(dc, meta::job::wFeedLongEdge) && dc.dwBookletSide == 1 && !AllocPageBandStore(dc)) {
            restore();
            return refuse();
        }
    }
    DecidePageRotation(dc);
    if (!dc.bDuplexOn) dc.wRotatePage = 0;
    if (dc.JobInfo[meta::job::bRotate180] && mode != 3) dc.wRotatePage ^= 1;
    if (!LoadBandIndex(dc)) {
        restore();
        return refuse();
    }
    uint16_t layout = jobU16(dc, meta::job::wLayoutCode);
    if (isPosterLayout(layout)) SetPosterTile(dc);
    uint16_t perSheet = jobU16(dc, meta::job::wPagesPerSheet);
    if ((perSheet == 2 || perSheet == 6 || perSheet == 8) && pageU32(dc, meta::page::dwFirstSheet)) dc.wRotatePage ^= 1;
    BuildBandOrder(dc);
    if (!secondOfPair) {
        dc.wCurPageStartBlkNo = static_cast<uint16_t>(dc.dwStartPosition);
        if (!CheckPageBlocksFree(dc)) {
            restore();
            return refuse();
        }
        dc.wCurPageStartBlkNo = static_cast<uint16_t>((dc.wCurPageStartBlkNo + 1) % meta::kBandSlots);
    }
    int result;
    if (mode != 3 || !secondOfPair) {
        if (mode == 3)
            SystemDebugger("Rdr: Sorter_PaintAPage invoke SendOnePage, band mode booklet\n");
        else
            DbgViewPrint(&dc, 0, "Rdr: Sorter_PaintAPage invoke SendOnePage, band mode 2\n");
        if (!SendOnePage(dc)) {
            restore();
            return refuse();
        }
    }
    DbgViewPrint(&dc, 0, "Rdr: Sorter_PaintAPage invoke Sorter_Raster, band mode 2\n");
    result = Sorter_Raster(dc, 0);
    if (!result && dc.bCollateCopy && isPosterLayout(layout)) CollateCopySave(dc);
    if (result) {
        dc.wLastPaper = pageU16(dc, meta::page::wPaperCode);
        dc.wLastTray = pageU16(dc, meta::page::wTray);
        dc.wLastMedia = pageU16(dc, meta::page::wMediaCode);
        dc.wLastBands = dc.wBandsInPage;
        if (dc.bFileMode && (mode == 1 || mode == 2 || mode == 4 || secondOfPair)) SaveManualDuplexPage(dc);
        if (dc.bCollateCopy) CollateCopySave(dc);
    }
    restore();
    return result;
}

}  // namespace

int PaintWholePage(SorterDC& dc, const uint8_t* message, uint32_t length)
{
    if (length < meta::kPageHeadSize) return 0;
    const uint8_t* info = message + meta::kPageInfoOffsetInHead;
    if (PageBlocksLength(info) > length - meta::kPageHeadSize) {
        DbgLogFile(&dc, 0, "page refused: its blocks run past the message");
        return 0;
    }
    return PaintPage(dc, info);
}

int PaintPage(SorterDC& dc, const uint8_t* pageInfo)
{
    DbgViewPrint(&dc, 0, "!!!!!!!!!Page Begin!!!!!!!!!!,current ThreadID = %d", static_cast<int>(GetCurrentThreadId()));
    DbgLogFile(&dc, 0, "!!!!!!!!!Page Begin!!!!!!!!!!,current ThreadID = %d", static_cast<int>(GetCurrentThreadId()));
    DbgLogFile(&dc, 0, "!!!!!!!!!Page Begin!!!!!!!!!!,duplex = %d", duplexMode(dc));
    if (dc.bReplayStarted) return SendManualDuplexPages(dc);
    if (dc.bCollateCopyProcessFlag) {
        DbgViewPrint(&dc, 0, "pSorterDC->bCollateCopyProcessFlag == 1");
        DbgLogFile(&dc, 0, "pSorterDC->bCollateCopyProcessFlag == 1");
        return CollateCopySend(dc);
    }
    if (jobU16(dc, meta::job::wCollate) && jobU16(dc, meta::job::wCopies) > 1 && !dc.bCollateCopy &&
        !dc.bCollateDropped) {
        DbgLogFile(&dc, 0, "pSorterDC->JobInfo.Copies = %d", jobU16(dc, meta::job::wCopies));
        dc.bCollateCopy = 1;
        dc.wCopiesDone = 1;
        dc.bCollateFlag = 1;
    }
    bool anySub = dc.bDuplexSub[0] || dc.bDuplexSub[1] || dc.bDuplexSub[2] || dc.bDuplexSub[3];
    if ((!dc.bDuplexOn || !anySub) && duplexMode(dc) != 3) setDuplexMode(dc, 0);
    if (!pageInfo) return jobEnd(dc);
    int result = pagePath(dc, pageInfo);
    DbgViewPrint(&dc, 3, "!!!!!!!!Page End!!!!!!!!Page %d - 2\n", dc.wCurPageNo);
    DbgLogFile(&dc, 0, "!!!!!!!!Page End!!!!!!!!Page %d - 3\n", dc.wCurPageNo);
    return result;
}

}  // namespace render
