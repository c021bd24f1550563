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
    return meta::BlockDesc::dwUsed::read(pageInfo + descriptor);
}

// State the page path may change and restores when it refuses a page.
struct JobState {
    // LoadPageInfo counts the page before it can still refuse it, so the old number is kept to
    // preserve the front and back parity.
    uint16_t pageNo;
    uint16_t docStyle;
    uint8_t duplexOn;
};

}  // namespace

// Adds the block lengths in 64 bits and caps the sum. Two blocks of 0x80000000 bytes would wrap to
// 0 in 32 bits and slip through the comparison in PaintWholePage; here they give UINT32_MAX.
uint32_t PageBlocksLength(const uint8_t* pageInfo)
{
    uint64_t total = 0;
    for (size_t d : meta::kDescriptorAt) total += blockLength(pageInfo, d);
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

// The blocks lie back to back behind the page information, in descriptor order, so each cursor
// starts where the previous block ends. Nothing is copied: the message must stay alive while the
// page is painted, and the lengths must already fit it.
int SetPageDataPointers(SorterDC& dc, const uint8_t* pageInfo)
{
    const uint8_t* data = pageInfo + meta::kPageInfoSize;
    for (int b = 0; b < meta::kBlockCount; ++b) {
        uint32_t length = blockLength(pageInfo, meta::kDescriptorAt[b]);
        dc.blocks[b] = {data, length, 0};
        data += length;
    }
    return 1;
}

// Needs the cursors from SetPageDataPointers. Each block must open with its own tag, and its
// cursor is left just behind it; a wrong tag returns 0 with earlier cursors already moved. The
// band size is then worked out from the page information.
int InitMetaBlocks(SorterDC& dc, const uint8_t* pageInfo)
{
    for (int b = 0; b < meta::kBlockCount; ++b) {
        BlockCursor& cursor = dc.blocks[b];
        // The length is tested first, so that a block shorter than a tag is not read past its end.
        if (cursor.length < meta::kTagSize ||
            std::memcmp(cursor.data, meta::kBlockTags[b].data(), meta::kTagSize) != 0)
            return 0;
        cursor.readPos = meta::kTagSize;
    }
    dc.wMetaUsedUp = 0;
    uint32_t width = meta::PageInfo::wPageWidth::read(pageInfo);
    uint32_t drawnSize = meta::PageInfo::dwDrawnSize::read(pageInfo);
    // The high 16 bits of the two drawn-area words hold the horizontal values: the width in one,
    // the left edge in the other.
    uint32_t drawnLeft = meta::PageInfo::dwDrawnOrigin::read(pageInfo) >> 16;
    uint32_t bandWidth;
    // A drawn area reaching past the page (an empty page's marker words) counts as none.
    bool noDrawnArea = drawnSize == 0 || (drawnSize >> 16) + drawnLeft > width;
    // With a page 4960 wide, a drawn width of 3000 starting at 100 gives 3100, rounded up to 3200.
    // Without a drawn area the whole page gives 4992. Booklets take the full width too, since the
    // page store sizes its halves from the page width.
    if (noDrawnArea || isBooklet(dc))
        bandWidth = roundUp(width, 128);
    else
        bandWidth = roundUp((drawnSize >> 16) + drawnLeft, 128);
    // Compatible mode overrides either choice above: 4960 is already a multiple of 32 and stays
    // 4960.
    if (dc.wKeepCompatible == 1) bandWidth = roundUp(width, 32);
    dc.wBandWidth = static_cast<uint16_t>(bandWidth);
    dc.wBandHeight = dc.wBandHeightCfg;
    if (!dc.wBandHeight) return 0;  // a band height of 0 from the configuration cannot band a page
    if (isBooklet(dc) && dc.dwBookletSide == 2) {
        uint32_t height = meta::PageInfo::wPageHeight::read(pageInfo);
        dc.dwRemainderLines = height % dc.wBandHeight;
        // The band count is rounded up, then made an index. For 7016 lines in bands of 256 the
        // remainder is 104 and the last index 27; 7168 lines give remainder 0 and the same index.
        dc.dwLastBandIndex = (height + dc.wBandHeight - 1) / dc.wBandHeight - 1;
    }
    return 1;
}

// Reads the page information from dc, not from the message, so LoadPageInfo must have copied it
// there first. The colour state is reset before the new adjustments are set on it.
int SetupPageColor(SorterDC& dc)
{
    ResetColorState(dc);
    using PI = meta::PageInfo;
    SetColorAdjust(dc, static_cast<int16_t>(PI::wLevels::read(dc.PageInfo.data(), 0)),
                   static_cast<int16_t>(PI::wLevels::read(dc.PageInfo.data(), 1)),
                   static_cast<int16_t>(PI::wLevels::read(dc.PageInfo.data(), 2)),
                   static_cast<int16_t>(pageGet<PI::wBrightness>(dc)), static_cast<int16_t>(pageGet<PI::wContrast>(dc)));
    uint16_t saturation = pageGet<meta::PageInfo::wSaturation>(dc);
    // A saturation of 50 turns the colour cache off; other values turn it on.
    dc.bCacheOn = saturation == 50 ? 0 : 1;
    ColorCacheControl(dc, 1, saturation);
    dc.pfnColorTransfer = ColorTransferAdjusted;
    uint16_t bits = pageGet<meta::PageInfo::wBitsMode>(dc) & 0x7FFF;
    // The top bit of the bits mode is masked off above, so 0x8001 counts as 1 and selects dither
    // 8. Mode 4 selects 9, and other modes use the page's own dither setting.
    SetupDither(dc, bits == 1 ? 8 : bits == 4 ? 9 : pageGet<meta::PageInfo::wDither>(dc));
    return 1;
}

// Expects the block cursors to be set already, because InitMetaBlocks reads them. A return of 0
// after the copy leaves the new page information and the raised page number in dc; the caller has
// to put the number back.
int LoadPageInfo(SorterDC& dc, const uint8_t* pageInfo)
{
    // The low two bits of the stated size are ignored, so a size up to three bytes above
    // kPageInfoSize still passes.
    if ((meta::PageInfo::wPageInfoSize::read(pageInfo) & ~3u) != meta::kPageInfoSize) return 0;
    std::memcpy(dc.PageInfo.data(), pageInfo, meta::kPageInfoSize);
    // Written to the copy in dc alone; the caller's page information keeps its value.
    meta::PageInfo::bitPerColor::write(dc.PageInfo.data(), 2);
    dc.wCurBandNo = 0;
    dc.bColorTransferChosen = 0;  // band end chooses the page's colour routine anew
    ++dc.wCurPageNo;
    if (!InitMetaBlocks(dc, pageInfo)) return 0;
    const uint8_t* colour = meta::PageInfo::colorSettings::at(pageInfo);
    // The comparison and the copy below both take their length from bLastColorSet, so a size
    // mismatch would read past the settings or miss part of them.
    static_assert(meta::PAGECOLORSETTINGS::size == std::tuple_size_v<decltype(dc.bLastColorSet)>);
    bool secondOfPair = isBooklet(dc) && dc.dwBookletSide == 2;
    // Equal colour bytes normally let the page keep the colour setup of the one before. Bit 0x40
    // of the render state forces a new setup, as does booklet side 2.
    if (std::memcmp(colour, dc.bLastColorSet.data(), dc.bLastColorSet.size()) != 0 || (dc.dwRenderState & 0x40) ||
        secondOfPair) {
        if (!SetupPageColor(dc)) return 0;
    }
    std::memcpy(dc.bLastColorSet.data(), colour, dc.bLastColorSet.size());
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
    // The count byte is not taken on trust: it is limited by the entries that fit in the block and
    // by the size of the index array. A count of 40 in a block with room for 28 entries copies 28.
    uint32_t taken = std::min<uint32_t>({indexed, available, static_cast<uint32_t>(meta::kMaxBands)});
    // Cleared first, so that entries beyond the copied ones do not keep offsets from an earlier
    // page.
    dc.bandIndex.fill(0);
    std::memcpy(dc.bandIndex.data(), commands.data + commands.readPos + 2, taken * meta::kBandIndexEntrySize);
    commands.readPos += 2 + taken * meta::kBandIndexEntrySize;
    uint32_t height = pageGet<meta::PageInfo::wPageHeight>(dc);
    // InitMetaBlocks has already refused a band height of 0, so the division is defined. 7016
    // lines in bands of 256 make 28 bands, and the page information must state the same number.
    dc.wBandsInPage = static_cast<uint16_t>((height + dc.wBandHeight - 1) / dc.wBandHeight);
    if (dc.wBandsInPage != pageGet<meta::PageInfo::wBandCount>(dc)) {
        DbgLogFile(&dc, 0, "page %d refused: %d bands, page information counts %d", dc.wCurPageNo, dc.wBandsInPage,
                   pageGet<meta::PageInfo::wBandCount>(dc));
        return 0;
    }
    return 1;
}

// Looks up sheet orientation, duplex mode, page orientation and page parity in a table of the
// turned cases. Parity comes from the page number LoadPageInfo has just raised, where even means a
// back side. With sheet 1, long-edge duplex and page orientation 1, page 2 is turned and page 3 is
// not.
int DecidePageRotation(SorterDC& dc)
{
    if (jobGet<meta::JobInfo::wFeedLongEdge>(dc) != 0) return 1;
    struct Row {
        uint16_t a;
        meta::DocStyle d;
        uint16_t p;
        int parity;  // 0 even, 1 odd, -1 any
    };
    using enum meta::DocStyle;
    static constexpr Row kTurned[] = {{1, LongEdgeDuplex, 1, 0},  {1, FifthStyle, 1, 0},     {1, LongEdgeDuplex, 2, 0},
                                      {1, ShortEdgeDuplex, 2, -1}, {1, FifthStyle, 2, 1},     {2, ShortEdgeDuplex, 2, 0},
                                      {2, LongEdgeDuplex, 1, -1},  {2, ShortEdgeDuplex, 1, 0}};
    uint16_t a = jobGet<meta::JobInfo::wSheetOrientation>(dc), p = pageGet<meta::PageInfo::wOrientation>(dc);
    meta::DocStyle d = duplexMode(dc);
    int parity = dc.wCurPageNo % 2;
    dc.wRotatePage = 0;
    for (const Row& row : kTurned)
        if (row.a == a && row.d == d && row.p == p && (row.parity < 0 || row.parity == parity)) dc.wRotatePage = 1;
    return 1;
}

void SetPosterTile(SorterDC& dc)
{
    const meta::PosterLayout layout = posterLayout(dc);
    uint32_t W = pageGet<meta::PageInfo::wPageWidth>(dc), H = pageGet<meta::PageInfo::wPageHeight>(dc);
    uint32_t B = dc.wBandHeight ? dc.wBandHeight : 1;
    uint32_t tileW, tileH, x, y;
    if (layout == meta::PosterLayout::OneByTwo) {
        // The two tiles overlap by 254 pixels. A width of 4960 gives tiles of 2607; the right one
        // starts at 2353, so 2353 to 2606 lie in both.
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
        uint32_t n = meta::posterTilesPerSide(layout);
        tileW = W / n;
        tileH = H / n;
        uint32_t i = dc.wTileIndex % (n * n);
        if (i == 0) dc.wTileIndex = 0;
        uint32_t c = i % n, r = i / n;
        // Tiles run left to right, then down. The last column and row are placed from the far
        // edge, so they end exactly there: with n = 3 and W = 1000, tile 5 is column 2, row 1, and
        // starts at x = 667 instead of 666.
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
    if (dc.wRotatePage && layout != meta::PosterLayout::OneByTwo) {
        uint32_t n = meta::posterTilesPerSide(layout);
        // Mirrors the tile order for a turned poster, counting one slot more than its bands for
        // each tile. With n = 2 and 10 bands the offsets are 33, 11, -11 and -33; if the fill
        // position moves on 11 slots per tile, the tiles land at 33, 22, 11 and 0.
        int64_t offset = (static_cast<int64_t>(n * n) - 1 - 2 * dc.wTileIndex) * (dc.wTileBands + 1);
        int64_t start = (static_cast<int64_t>(dc.pShareMemBlk->dwFillPos.load()) + offset) % meta::kBandSlots;
        // The remainder keeps the sign of a negative sum, so it is brought back into the slot
        // range.
        if (start < 0) start += meta::kBandSlots;
        dc.dwStartPosition = static_cast<uint32_t>(start);
    }
}

namespace {

// Reached when PaintPage gets no page information. Single-sided jobs and even page counts go
// straight to finish, which replays file-mode pages, sends collated copies or just ends. An odd
// duplex count, such as 3, first needs a blank page 4.
int jobEnd(SorterDC& dc)
{
    meta::DocStyle mode = duplexMode(dc);
    bool sides = meta::isDuplex(mode);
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
    // Counted before sending, so the blank page carries the even number of a back side.
    ++dc.wCurPageNo;
    SendBlankBackPage(dc);
    if (dc.bFileMode) SendManualDuplexPages(dc);
    // The blank side is saved with the copy too, so that repeated copies keep the same sheets.
    if (dc.bCollateCopy) CollateCopySave(dc);
    dc.bBlankPage = 0;
    if (!jobGet<meta::JobInfo::wLastInsert>(dc) && !dc.bFileMode && !dc.bCollateCopy) return 1;
    // Makes the next PaintPage call go straight to CollateCopySend.
    if (dc.bCollateCopy) dc.bCollateCopyProcessFlag = 1;
    return 0;
}

// Runs one page in a fixed order: job header, duplex pairing, page load, rotation, band index,
// slots, page header, raster. Failures from LoadPageInfo up to SendOnePage go through refuse,
// which puts back the page number and duplex state; a raster failure keeps the number.
int pagePath(SorterDC& dc, const uint8_t* pageInfo)
{
    if (!(dc.dwRenderState & kStateJobHeaderSent)) {
        DbgViewPrint(&dc, 3, "Rdr: Sorter_PaintAPage invoke SendJobHeader\n");
        if (!SendJobHeader(dc, pageInfo)) return 0;
        // Set only after a successful send, so a failed header is tried again with the next page.
        // jobEnd reads the same bit to see whether anything was printed.
        dc.dwRenderState |= kStateJobHeaderSent;
    }
    if ((meta::PageInfo::wPageInfoSize::read(pageInfo) & ~3u) != meta::kPageInfoSize) return 0;
    JobState before{dc.wCurPageNo, jobGet<meta::JobInfo::wDocStyle>(dc), dc.bDuplexOn};
    auto refuse = [&] {
        dc.wCurPageNo = before.pageNo;
        meta::JobInfo::wDocStyle::write(dc.JobInfo.data(), before.docStyle);
        dc.bDuplexOn = before.duplexOn;
        return 0;
    };
    meta::DocStyle mode = duplexMode(dc);
    if ((meta::isDuplex(mode)) && dc.wCurPageNo >= 1) {
        // Raised for a trial look at the side this page would fall on, and lowered again below
        // because LoadPageInfo does the real count. If page 2 changes tray after page 1, the blank
        // takes number 2 and the new page becomes 3, a front side.
        ++dc.wCurPageNo;
        bool back = dc.wCurPageNo % 2 == 0;
        uint16_t paper = meta::PageInfo::wPaperCode::read(pageInfo), tray = meta::PageInfo::wTray::read(pageInfo),
                 media = meta::PageInfo::wMediaCode::read(pageInfo);
        if (back && (paper != dc.wLastPaper || tray != dc.wLastTray || media != dc.wLastMedia)) {
            BuildBandOrder(dc);
            SendBlankBackPage(dc);
            ++dc.wCurPageNo;
        }
        --dc.wCurPageNo;
    }
    // Uses the original message, because the blocks follow it in memory; the local copy made below
    // holds the page information alone.
    SetPageDataPointers(dc, pageInfo);
    // Every page takes the first page's bits mode.
    uint8_t info[meta::kPageInfoSize];
    std::memcpy(info, pageInfo, sizeof info);
    meta::PageInfo::wBitsMode::write(info, dc.wFirstPageBits);
    if (!LoadPageInfo(dc, info)) return refuse();
    dc.wSavedDocStyle = jobGet<meta::JobInfo::wDocStyle>(dc);
    dc.bSavedDuplexOn = dc.bDuplexOn;
    auto restore = [&] {
        meta::JobInfo::wDocStyle::write(dc.JobInfo.data(), dc.wSavedDocStyle);
        dc.bDuplexOn = dc.bSavedDuplexOn;
    };
    if (mode != meta::DocStyle::SingleSided && mode <= meta::DocStyle::FifthStyle) CheckDuplexPaper(dc);
    // Read again after the paper check, so that a change it makes applies to this page. The exits
    // below call restore, which keeps such a change from reaching the next page.
    mode = duplexMode(dc);
    bool secondOfPair = false;
    if (mode == meta::DocStyle::Booklet) {
        dc.dwBookletSide = dc.wCurPageNo % 2 ? 1 : 2;
        secondOfPair = dc.dwBookletSide == 2;
        // Allocated for side 1 only: allocation drops the old store and zeroes the new one, which
        // on side 2 would erase the first half.
        if (jobGet<meta::JobInfo::wFeedLongEdge>(dc) && dc.dwBookletSide == 1 && !AllocPageBandStore(dc)) {
            restore();
            return refuse();
        }
    }
    DecidePageRotation(dc);
    if (!dc.bDuplexOn) dc.wRotatePage = 0;
    // Toggled, not set, so a half turn asked for by the job cancels one chosen by the table: 1
    // becomes 0.
    if (jobGet<meta::JobInfo::bRotate180>(dc) && mode != meta::DocStyle::Booklet) dc.wRotatePage ^= 1;
    if (!LoadBandIndex(dc)) {
        restore();
        return refuse();
    }
    uint16_t layout = jobGet<meta::JobInfo::wLayoutCode>(dc);
    if (meta::isPosterLayout(layout)) SetPosterTile(dc);
    uint16_t perSheet = jobGet<meta::JobInfo::wPagesPerSheet>(dc);
    if ((perSheet == 2 || perSheet == 6 || perSheet == 8) && pageGet<meta::PageInfo::dwFirstSheet>(dc)) dc.wRotatePage ^= 1;
    BuildBandOrder(dc);
    // The second booklet side continues the sheet its first side opened, so it claims no new slots
    // and sends no page header.
    if (!secondOfPair) {
        dc.wCurPageStartBlkNo = static_cast<uint16_t>(dc.dwStartPosition);
        if (!CheckPageBlocksFree(dc)) {
            restore();
            return refuse();
        }
        dc.wCurPageStartBlkNo = static_cast<uint16_t>((dc.wCurPageStartBlkNo + 1) % meta::kBandSlots);
    }
    int result;
    if (mode != meta::DocStyle::Booklet || !secondOfPair) {
        if (mode == meta::DocStyle::Booklet)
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
    if (!result && dc.bCollateCopy && meta::isPosterLayout(layout)) CollateCopySave(dc);
    if (result) {
        // Recorded after a successful raster only; the next back side is compared with these
        // values to decide on a blank page.
        dc.wLastPaper = pageGet<meta::PageInfo::wPaperCode>(dc);
        dc.wLastTray = pageGet<meta::PageInfo::wTray>(dc);
        dc.wLastMedia = pageGet<meta::PageInfo::wMediaCode>(dc);
        dc.wLastBands = dc.wBandsInPage;
        if (dc.bFileMode && (meta::isDuplex(mode) || secondOfPair)) SaveManualDuplexPage(dc);
        if (dc.bCollateCopy) CollateCopySave(dc);
    }
    restore();
    return result;
}

}  // namespace

int PaintWholePage(SorterDC& dc, const uint8_t* message, uint32_t length)
{
    // Must come before the subtraction below, which would wrap to a huge number for a short
    // message.
    if (length < meta::kPageHeadSize) return 0;
    const uint8_t* info = message + meta::kPageInfoOffsetInHead;
    if (PageBlocksLength(info) > length - meta::kPageHeadSize) {
        DbgLogFile(&dc, 0, "page refused: its blocks run past the message");
        return 0;
    }
    return PaintPage(dc, info);
}

// The order of the tests matters: a started replay or a pending collated copy takes over the call
// before the page is looked at. A null pageInfo means the end of the job.
int PaintPage(SorterDC& dc, const uint8_t* pageInfo)
{
    DbgViewPrint(&dc, 0, "!!!!!!!!!Page Begin!!!!!!!!!!,current ThreadID = %d", static_cast<int>(GetCurrentThreadId()));
    DbgLogFile(&dc, 0, "!!!!!!!!!Page Begin!!!!!!!!!!,current ThreadID = %d", static_cast<int>(GetCurrentThreadId()));
    DbgLogFile(&dc, 0, "!!!!!!!!!Page Begin!!!!!!!!!!,duplex = %d", static_cast<int>(duplexMode(dc)));
    if (dc.bReplayStarted) return SendManualDuplexPages(dc);
    if (dc.bCollateCopyProcessFlag) {
        DbgViewPrint(&dc, 0, "pSorterDC->bCollateCopyProcessFlag == 1");
        DbgLogFile(&dc, 0, "pSorterDC->bCollateCopyProcessFlag == 1");
        return CollateCopySend(dc);
    }
    if (jobGet<meta::JobInfo::wCollate>(dc) && jobGet<meta::JobInfo::wCopies>(dc) > 1 && !dc.bCollateCopy &&
        !dc.bCollateDropped) {
        DbgLogFile(&dc, 0, "pSorterDC->JobInfo.Copies = %d", jobGet<meta::JobInfo::wCopies>(dc));
        dc.bCollateCopy = 1;
        // The pass now being printed counts as the first copy.
        dc.wCopiesDone = 1;
        dc.bCollateFlag = 1;
    }
    bool anySub = dc.bDuplexSub[0] || dc.bDuplexSub[1] || dc.bDuplexSub[2] || dc.bDuplexSub[3];
    // Duplex with none of its four sub-options set falls back to single-sided; booklet mode is
    // exempt.
    if ((!dc.bDuplexOn || !anySub) && !isBooklet(dc)) setDuplexMode(dc, meta::DocStyle::SingleSided);
    if (!pageInfo) return jobEnd(dc);
    int result = pagePath(dc, pageInfo);
    DbgViewPrint(&dc, 3, "!!!!!!!!Page End!!!!!!!!Page %d - 2\n", dc.wCurPageNo);
    DbgLogFile(&dc, 0, "!!!!!!!!Page End!!!!!!!!Page %d - 3\n", dc.wCurPageNo);
    return result;
}

}  // namespace render
