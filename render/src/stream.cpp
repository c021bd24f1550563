// Printer stream writers.
#include "stream.h"

#include <cstring>
#include <cstdio>
#include <vector>

#include "band_blocks.h"
#include "base/endian.h"
#include "base/text.h"
#include "platform_calls.h"
#include "diagnostics.h"
#include "sorter_dc.h"

namespace render {
namespace {

// Booklet sides composed side by side go out at the page store's width (0 when not composing).
uint32_t storeBandWidth(const SorterDC& dc)
{
    // All three conditions must hold; callers read 0 as "use the ordinary band width", so the
    // store is consulted only for long-edge-fed booklets.
    bool composing = isBooklet(dc) && longEdgeFeed(dc) && dc.pageStore;
    return composing ? dc.pageStore->lineBits : 0;
}

// Outside text inside a quoted PJL value: nothing may end the quote or the line.
char pjlSafe(uint8_t c) { return (c == '"' || c < 0x20 || c == 0x7F) ? '_' : static_cast<char>(c); }

// The caller's buffer must hold the full length that recordLength gives for this code, because
// finishRecord later finds the checksum's place through r[1].
void startRecord(uint8_t* r, uint8_t code)
{
    r[0] = pl::kRecordMark;
    r[1] = pl::recordLength(code);
    r[2] = code;
}

// The checksum takes the record's last byte and covers everything before it, so this comes after
// the last field is written; a later change would leave it stale.
void finishRecord(uint8_t* r) { CalcPLChecksum(r, r + r[1] - 1); }

// A writer's block: set the kind and size, allocate, fill, complete.
bool beginBlock(SorterDC& dc, uint32_t kind, uint32_t size)
{
    // AllocateShareMEM receives only the context, so the kind and size have to be in place before
    // the call.
    dc.dwHeaderChk = kind;
    dc.dwBlockSize = size;
    return AllocateShareMEM(dc) != 0;
}

void endBlock(SorterDC& dc)
{
    // The size is cleared only after the block is completed, so no size is left standing between
    // blocks.
    FillShareMemBlock(dc);
    dc.dwBlockSize = 0;
}

}  // namespace

// Covers the bytes from record up to, but not including, position, and stores the result there. A
// null pointer or a position before the record returns 0 and writes nothing.
uint8_t CalcPLChecksum(uint8_t* record, uint8_t* position)
{
    if (!record || !position || position < record) return 0;
    uint8_t sum = pl::checksum(record, static_cast<size_t>(position - record));
    *position = sum;
    return sum;
}

// Searches from printer paper code to Windows paper code, for example 2 to 1 (Letter) and 1 to 9
// (A4). The rows are not sorted by printer code, so the search has to stay linear.
uint16_t MapPaperCode(uint16_t code)
{
    struct Row {
        uint16_t printer, windows;
    };
    static constexpr Row kTable[] = {
        {0, 0}, {2, 1}, {1, 9}, {4, 5}, {5, 13}, {6, 37}, {7, 27}, {8, 28}, {9, 20}, {11, 11},
        {12, 138}, {19, 70}, {20, 134}, {21, 7}, {22, 135}, {23, 132}, {24, 136}, {14, 126}, {16, 137}, {15, 139},
        {17, 140}, {25, 31}, {26, 141}, {28, 88}, {33, 142}, {32, 143}, {31, 144}, {30, 145}, {29, 43}, {35, 8},
        {44, 146}, {45, 92}, {67, 12},
    };
    // A row lost or added by accident stops the build; change the number together with the table.
    static_assert(std::size(kTable) == 33);
    for (const Row& row : kTable)
        if (row.printer == code) return row.windows;
    // An unknown code gives the same result as code 0, so callers cannot tell the two apart.
    return 0;
}

uint32_t BitsModeFactor(const SorterDC& dc)
{
    // The top bit is masked off before the comparison: 0x8001 counts as 1 and gives factor 2.
    // Values other than 1 and 4 give 1.
    uint16_t bits = pageGet<meta::PageInfo::wBitsMode>(dc) & 0x7FFF;
    return bits == 1 ? 2 : bits == 4 ? 4 : 1;
}

// The result holds zero bytes, since both quoted values are copied as two-byte units. It must be
// passed on with its size, never as a zero-terminated string.
std::string BuildPjlHeader(const uint8_t* jobInfo, std::u16string_view computerName, const SYSTEMTIME& now)
{
    std::string out;
    out += pl::kPjlHello;
    out += pl::kPjlLanguageVersion;
    char time[64];
    // Minutes come before hours: a job sent at 14:05 starts with "05:14:".
    std::snprintf(time, sizeof time, "%02d:%02d:%02d:%02d:%04d", now.wMinute, now.wHour, now.wDay, now.wMonth,
                  now.wYear);
    out += pl::kPjlJobTime;
    out += time;
    out += "\r\n";
    out += pl::kPjlJobOwner;
    out += '"';
    // At most 15 units are taken, each written low byte first and then high byte, whatever the
    // host's byte order.
    for (char16_t unit : computerName.substr(0, 15)) {
        uint8_t lo = static_cast<uint8_t>(unit), hi = static_cast<uint8_t>(unit >> 8);
        // The bytes are checked one by one as well as the unit, because a reader of single bytes
        // would end the value at either half. U+2200, for example, has the high byte 0x22, a
        // quote, and becomes an underscore.
        bool unsafe = unit < 0x20 || unit == 0x7F || lo == '"' || lo == '\r' || lo == '\n' || hi == '"' ||
                      hi == '\r' || hi == '\n';
        if (unsafe) {
            lo = '_';
            hi = 0;
        }
        out += static_cast<char>(lo);
        out += static_cast<char>(hi);
    }
    out += "\"\r\n";
    out += pl::kPjlJobName;
    out += '"';
    // The name is taken as 16-bit units up to the first zero unit, within its 82-byte field.
    const uint8_t* name = meta::JobInfo::szDocName::at(jobInfo);
    // Testing i + 1 keeps both bytes of a unit inside the field, so a name that fills it without a
    // terminator is not read past its end.
    for (size_t i = 0; i + 1 < meta::JobInfo::szDocName::width; i += 2) {
        if (name[i] == 0 && name[i + 1] == 0) break;
        // Zero bytes bypass pjlSafe, which would turn them into underscores and so change the unit
        // they belong to.
        out += name[i] ? pjlSafe(name[i]) : '\0';
        out += name[i + 1] ? pjlSafe(name[i + 1]) : '\0';
        if (name[i + 1] == 0) break;  // the terminating zero sits in the unit's high byte
    }
    out += "\"\r\n";
    out += pl::kPjlEnterPl;
    return out;
}

// Builds the PJL text and the three records first, so that the block can be sized before anything
// is written. Returns 0 when no block can be had, and 1 otherwise.
int SendJobHeader(SorterDC& dc, const uint8_t* firstPageInfo)
{
    DbgViewPrint(&dc, 0, "Rdr: SendJobHeader enter\n");
    dc.wFirstPageBits = meta::PageInfo::wBitsMode::read(firstPageInfo);
    WCHAR computer[100] = {};
    DWORD size = 100;
    // On success size is the name's length without its terminator; on failure it is set to 0 and
    // the owner goes out as an empty quoted value.
    if (!GetComputerNameW(computer, &size)) size = 0;
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string pjl = BuildPjlHeader(dc.JobInfo.data(), std::u16string_view(computer, size), now);

    uint8_t r17[10] = {}, r21[5] = {}, r28[5] = {};
    startRecord(r17, pl::kJobSettings);
    meta::DocStyle mode = duplexMode(dc);
    // Both duplex modes set 0x20, a booklet sets 0x28, and single-sided leaves 0.
    uint8_t flags = (mode == meta::DocStyle::LongEdgeDuplex || mode == meta::DocStyle::ShortEdgeDuplex) ? 0x20 : mode == meta::DocStyle::Booklet ? 0x28 : 0;
    // Forces the two bits of 0x60 to 0x20 and keeps the rest: single-sided 0 becomes 0x20, while a
    // booklet's 0x28 stays as it is.
    if (meta::JobInfo::dwDuplexPublic::read(dc.JobInfo.data()) > 1) flags = static_cast<uint8_t>((flags & ~0x60) | 0x20);
    r17[pl::rec17::bDuplexFlags] = flags;
    // The tick count starts again with the system and wraps after about 49.7 days, so the id tells
    // jobs apart only within a limited time.
    ps::put_le32(r17 + pl::rec17::dwJobId, GetTickCount());
    r17[pl::rec17::bOne] = 1;
    finishRecord(r17);
    startRecord(r21, pl::kThickness);
    r21[3] = jobGet<meta::JobInfo::bThickness>(dc);
    finishRecord(r21);
    startRecord(r28, pl::kTonerSaving);
    r28[3] = jobGet<meta::JobInfo::bTonerSaving>(dc);
    finishRecord(r28);

    // The 20 is the sum of the three records, 10 + 5 + 5 bytes; a record added below has to be
    // counted here too.
    uint32_t total = static_cast<uint32_t>(pjl.size()) + 20;
    dc.dwHeaderChk = kKindJobHeader;
    if (!beginBlock(dc, kKindJobHeader, std::max<uint32_t>(288, total))) return 0;
    DbgViewPrint(&dc, 0, "Rdr: SendJobHeader send new format GDI job header\n");
    FillOutData(dc, kPatternHeader, reinterpret_cast<const uint8_t*>(pjl.data()), static_cast<uint32_t>(pjl.size()));
    FillOutData(dc, kPatternHeader, r17, sizeof r17);
    FillOutData(dc, kPatternHeader, r21, sizeof r21);
    FillOutData(dc, kPatternHeader, r28, sizeof r28);
    endBlock(dc);
    // Reached only once the header's block is complete; a failed allocation returns earlier and
    // leaves the collate file alone.
    if (!dc.szCollateFile.empty()) {
        DbgLogFile(&dc, 0, "SendJobHeader: temp name  = %s", ps::to_utf8(dc.szCollateFile).c_str());
        DeleteCollateRemnant(dc);
    }
    DbgViewPrint(&dc, 0, "Rdr: SendJobHeader leave\n");
    return 1;
}

// Fills the context's stored GDIP header and puts nothing into the ring. sendPLPageHeader does not
// read it, but builds its records from the page information itself.
void SendPageCmd(SorterDC& dc)
{
    using GP = pl::GDIPageHeader;
    uint8_t* h = dc.PageHeader.data();
    // Clears what the previous page left, so fields not written below are zero.
    std::memset(h, 0, GP::size);
    GP::tag::write(h, "GDIP", 4);
    GP::dwSize::write(h, GP::size);
    uint16_t tray = pageGet<meta::PageInfo::wTray>(dc);
    meta::DocStyle mode = duplexMode(dc);
    bool booklet = mode == meta::DocStyle::Booklet;
    GP::bPaperCode::write(h, static_cast<uint8_t>(pageGet<meta::PageInfo::wPaperCode>(dc)));
    GP::bTray::write(h, dc.bFileMode ? 2 : static_cast<uint8_t>(tray));
    GP::bMediaCode::write(h, static_cast<uint8_t>(pageGet<meta::PageInfo::wMediaCode>(dc)));
    GP::bTrayHigh::write(h, static_cast<uint8_t>(tray >> 8));
    uint32_t factor = BitsModeFactor(dc);
    uint32_t bandWidth = storeBandWidth(dc) ? storeBandWidth(dc) : dc.wBandWidth;
    // A poster uses the tile's line width alone. Otherwise RowRle adds 32 unless RawPlanes is on,
    // and the factor applies to the sum: 4960 with factor 2 gives (4960 + 32) * 2 = 9984.
    uint32_t scan = isPoster(dc) ? dc.wTileLineWidth * factor
                                 : (bandWidth + ((dc.CompressMode == meta::CompressMode::RowRle && !meta::has(dc.DebugOpt, meta::DebugOpt::RawPlanes)) ? 32 : 0)) * factor;
    GP::wScanLine::write(h, static_cast<uint16_t>(scan));
    uint16_t height = pageGet<meta::PageInfo::wPageHeight>(dc);
    // A booklet that is not fed long edge first has two pages one above the other, so a height of
    // 3300 is told as 6600.
    uint16_t lines = isPoster(dc) ? dc.wTileHeight : (booklet && !longEdgeFeed(dc)) ? height * 2 : height;
    GP::wLines::write(h, lines);
    uint16_t top = dc.wRotatePage ? pageGet<meta::PageInfo::wTopMargin3>(dc) : pageGet<meta::PageInfo::wTopMargin2>(dc);
    uint16_t left = dc.wRotatePage ? pageGet<meta::PageInfo::wLeftMargin3>(dc) : pageGet<meta::PageInfo::wLeftMargin2>(dc);
    for (size_t i = 0; i < GP::wTopMargins::count; ++i) {
        GP::wTopMargins::write(h, i, top);
        GP::wLeftMargins::write(h, i, left);
    }
    GP::bPlanes::write(h, 4);
    // Bit 0x1 is always set, 0x4 marks a mode other than single-sided and 0x8 its back side. Page
    // 6 of a duplex job, for example, gets 0x1 + 0x4 + 0x8 = 0xD.
    uint8_t flags = 1;
    if (mode != meta::DocStyle::SingleSided) flags |= 0x4;
    // In a booklet the back sides are pages 3, 7, 11 and so on; in the other modes they are the
    // even pages.
    bool back = mode == meta::DocStyle::Booklet ? (dc.wCurPageNo % 4) == 3 : (dc.wCurPageNo % 2) == 0;
    if (mode != meta::DocStyle::SingleSided && back) flags |= 0x8;
    // Has to follow both duplex bits, since it takes them back when duplex is off or pages go to
    // files: 0xD becomes 0x1.
    if (!dc.bDuplexOn || dc.bFileMode) flags &= static_cast<uint8_t>(~0xC);
    if (dc.bFileMode && dc.wCurPageNo == 1) flags |= 0x10;
    if (dc.bBlankPage || pageGet<meta::PageInfo::dwPageFlags>(dc) != 0) flags |= 0x20;
    GP::bFlags::write(h, flags);
    // Two booklet pages share one number: pages 1 and 2 give 1, pages 3 and 4 give 2.
    GP::wPageNo::write(h, booklet ? static_cast<uint16_t>((dc.wCurPageNo + 1) / 2) : dc.wCurPageNo);
    // With 13 bands in the page this stores 24. The page settings record of sendPLPageHeader
    // carries the plain count instead.
    uint16_t bands = (booklet && !longEdgeFeed(dc)) ? static_cast<uint16_t>(2 * dc.wBandsInPage - 2) : dc.wBandsInPage;
    GP::wBands::write(h, bands);
    uint32_t paperW = pageGet<meta::PageInfo::wPaperWidthPx>(dc), paperH = pageGet<meta::PageInfo::wPaperHeightPx>(dc);
    // Pixels at 600 per inch become micrometres, rounded up: 4960 * 25400 / 600 = 209973.3 gives
    // 209974. A 16-bit pixel count times 25400 still fits in 32 bits.
    uint32_t wUm = (paperW * 25400 + 599) / 600, hUm = (paperH * 25400 + 599) / 600;
    const meta::PosterLayout layout = posterLayout(dc);
    if (layout == meta::PosterLayout::OneByTwo) {
        // Only the width changes: 354 pixels are added before halving, and both divisions round
        // up. 9921 pixels give 5138, hence 217509 um.
        wUm = ((paperW + 354 + 1) / 2 * 25400 + 599) / 600;
        DbgLogFile(&dc, 0, " wPaperWidthmm = %d,wPaperHeightmm = %d", static_cast<int>(wUm), static_cast<int>(hUm));
    } else if (meta::isSquarePoster(layout)) {
        uint32_t n = meta::posterTilesPerSide(layout);
        // These divisions round down, unlike the ones above: with n = 2, 9921 pixels give 4960 and
        // then 209973 um.
        wUm = (paperW / n) * 25400 / 600;
        hUm = (paperH / n) * 25400 / 600;
    }
    // Code 255 takes the size the page information states in micrometres. This comes last so that
    // it replaces whatever the poster layout computed.
    if (isPoster(dc) && GP::bPaperCode::read(h) == 255) {
        wUm = pageGet<meta::PageInfo::dwPaperWidthUm>(dc);
        hUm = pageGet<meta::PageInfo::dwPaperHeightUm>(dc);
    }
    if (isPoster(dc)) DbgLogFile(&dc, 0, " papaersize = %d", GP::bPaperCode::read(h));
    GP::dwWidthUm::write(h, wUm);
    GP::dwHeightUm::write(h, hUm);
    uint32_t drawn = pageGet<meta::PageInfo::dwDrawnOrigin>(dc), size = pageGet<meta::PageInfo::dwDrawnSize>(dc);
    DbgViewPrint(&dc, 0,
                 "Rdr: SendPageCmd: page %d band %d of %d:\n\t\t\t\t 1st line %d, last line %d \n\t\t\t\t size %d, type "
                 "%d, tray %d\n\t\t\t\t width %dum, height %dum, scanline %d\n",
                 dc.wCurPageNo, dc.wCurBandNo, dc.wBandsInPage, static_cast<int>(drawn & 0xFFFF),
                 static_cast<int>((drawn & 0xFFFF) + (size & 0xFFFF)), GP::bPaperCode::read(h), GP::bMediaCode::read(h),
                 GP::bTray::read(h), static_cast<int>(wUm), static_cast<int>(hUm), static_cast<int>(scan));
}

// Sends the three page records as one block, only while the current band is 0. For later bands it
// returns 1 without sending, so a result of 1 does not prove that a header went out.
int sendPLPageHeader(SorterDC& dc)
{
    DbgViewPrint(&dc, 0, "Rdr: sendPLPageHeader enter\n\t\t wCurPageNo %d, wCurBandNo %d\n\t\t dwHeaderChk is  %d\n",
                 dc.wCurPageNo, dc.wCurBandNo, static_cast<int>(dc.dwHeaderChk));
    if (dc.wCurBandNo != 0) {
        DbgViewPrint(&dc, 0, "Rdr: sendPLPageHeader leave due to curband is %d", dc.wCurBandNo);
        return 1;
    }
    uint8_t r18[18] = {}, r19[12] = {}, r12[18] = {};
    meta::DocStyle mode = duplexMode(dc);
    // Pages 1 and 3 of a booklet with a cover take their media and tray from the job's cover
    // settings; other pages keep their own.
    bool coverPage = mode == meta::DocStyle::Booklet && jobGet<meta::JobInfo::bCover>(dc) == 1 && (dc.wCurPageNo == 1 || dc.wCurPageNo == 3);
    startRecord(r18, pl::kPageSettings);
    r18[pl::rec18::bPaperCode] = static_cast<uint8_t>(pageGet<meta::PageInfo::wPaperCode>(dc));
    r18[pl::rec18::bMediaCode] =
        static_cast<uint8_t>(coverPage ? jobGet<meta::JobInfo::wCoverMedia>(dc) : pageGet<meta::PageInfo::wMediaCode>(dc));
    r18[pl::rec18::bResolution] = pageGet<meta::PageInfo::wPrintMode>(dc) == 1 ? 120 : 60;
    r18[pl::rec18::bSixty] = 60;
    // Only the low four bits of the tray fit this field, so 0x12 goes out as 2.
    r18[pl::rec18::bTray] =
        static_cast<uint8_t>((coverPage ? jobGet<meta::JobInfo::wCoverSource>(dc) : pageGet<meta::PageInfo::wTray>(dc)) & 0xF);
    r18[pl::rec18::bBands] = static_cast<uint8_t>(dc.wBandsInPage);
    // With bCollateCopy set, the printer is told one copy in place of the job's count.
    ps::put_le16(r18 + pl::rec18::wCopies, dc.bCollateCopy ? 1 : jobGet<meta::JobInfo::wCopies>(dc));
    // Rounded up to a multiple of 8: a margin of 100 is sent as 104.
    ps::put_le16(r18 + pl::rec18::wLeft8, static_cast<uint16_t>(roundUp(pageGet<meta::PageInfo::wLeftMargin2>(dc), 8)));
    ps::put_le16(r18 + pl::rec18::wLeft, pageGet<meta::PageInfo::wLeftMargin3>(dc));
    ps::put_le16(r18 + pl::rec18::wPageNo, dc.wCurPageNo);
    finishRecord(r18);

    startRecord(r19, pl::kPageSize);
    ps::put_le16(r19 + pl::rec19::wPaperWidthPx, pageGet<meta::PageInfo::wPaperWidthPx>(dc));
    ps::put_le16(r19 + pl::rec19::wPaperHeightPx, pageGet<meta::PageInfo::wPaperHeightPx>(dc));
    ps::put_le16(r19 + pl::rec19::wPageWidth, pageGet<meta::PageInfo::wPageWidth>(dc));
    ps::put_le16(r19 + pl::rec19::wPageHeight, pageGet<meta::PageInfo::wPageHeight>(dc));
    finishRecord(r19);

    startRecord(r12, pl::kRasterFormat);
    r12[pl::rec12::bColour] = isMonochrome(dc) ? 0 : 3;
    // Three parts share this byte: the fixed base, the two-bit exponent of the bits per pixel, and
    // the coded flag for every mode but Raw.
    r12[pl::rec12::bFormat] = static_cast<uint8_t>(pl::rec12::kFormatBase | (jobGet<meta::JobInfo::bCMSBitMode>(dc) & 3) |
                                                   (dc.CompressMode != meta::CompressMode::Raw ? pl::rec12::kFormatCoded : 0));
    uint32_t width = pageGet<meta::PageInfo::wPageWidth>(dc), height = pageGet<meta::PageInfo::wPageHeight>(dc);
    const meta::PosterLayout layout = posterLayout(dc);
    // A square poster is told in the size of one tile, so the division has to come before the
    // width is rounded up.
    if (meta::isSquarePoster(layout)) {
        width /= meta::posterTilesPerSide(layout);
        height /= meta::posterTilesPerSide(layout);
    } else if (mode == meta::DocStyle::Booklet) {
        // Doubled for every booklet, whichever edge is fed; SendPageCmd doubles its line count
        // only without long-edge feed.
        height *= 2;
    }
    // The width goes up to a multiple of 32: 4961 becomes 4992.
    ps::put_le16(r12 + pl::rec12::wWidth, static_cast<uint16_t>(roundUp(width, 32)));
    ps::put_le16(r12 + pl::rec12::wHeight, static_cast<uint16_t>(height));
    finishRecord(r12);

    // 48 is exactly the three records, 18 + 12 + 18 bytes. On failure nothing is written and
    // dwPageHeadersSent stays unchanged.
    if (!beginBlock(dc, kKindPageHeader, 48)) {
        DbgViewPrint(&dc, 3, "Rdr: sendPLPageHeader leave 1 due to insufficient memory\n");
        return 0;
    }
    FillOutData(dc, kPatternHeader, r18, sizeof r18);
    FillOutData(dc, kPatternHeader, r19, sizeof r19);
    FillOutData(dc, kPatternHeader, r12, sizeof r12);
    endBlock(dc);
    ++dc.dwPageHeadersSent;
    DbgViewPrint(&dc, 0, "Rdr: sendPLPageHeader leave\n");
    return 1;
}

int SendOnePage(SorterDC& dc)
{
    SystemDebugger("Rdr: SendOnePage enter\n");
    DbgViewPrint(&dc, 3, "Rdr: SendOnePage prepare new page header\n");
    // The stored header is refreshed even when sendPLPageHeader then sends nothing because the
    // band is not 0.
    SendPageCmd(dc);
    int ok = sendPLPageHeader(dc);
    SystemDebugger("Rdr: SendOnePage leave\n");
    return ok;
}

// Stores the band's GDIB header in MultiBit without sending it. Call it before sendPLBandHeader
// for the same band, which takes the width and line count from there.
void SendBandHeader(SorterDC& dc, uint32_t cyan, uint32_t magenta, uint32_t yellow, uint32_t black)
{
    DbgViewPrint(&dc, 3, "Rdr: SendBandHeader enter, c %d, m %d, y %d, k %d\n", static_cast<int>(cyan),
                 static_cast<int>(magenta), static_cast<int>(yellow), static_cast<int>(black));
    uint32_t factor = BitsModeFactor(dc);
    uint32_t lines = dc.wBandHeight;
    uint32_t bandsInPage = isPoster(dc) ? dc.wTileBands : dc.wBandsInPage;
    // The test for zero keeps bandsInPage - 1 from wrapping; without bands no band counts as the
    // last.
    bool lastBand = bandsInPage && dc.wCurBandNo == bandsInPage - 1;
    uint16_t pageHeight = isPoster(dc) ? dc.wTileHeight : meta::PageInfo::wPageHeight::read(dc.PageInfo.data());
    // The last band holds what is left: 6600 lines in bands of 256 leave 200. An exact multiple
    // keeps the full band height.
    if (lastBand && pageHeight % dc.wBandHeight) lines = pageHeight % dc.wBandHeight;
    uint16_t width = isPoster(dc) ? dc.wTileLineWidth : dc.wBandWidth;
    if (storeBandWidth(dc)) width = static_cast<uint16_t>(storeBandWidth(dc));
    // With a bits-mode factor of 2 or 4 the band is told in sub-bands of H / factor lines; only the
    // first sub-band's header is ever read (by the band headers), so only it is kept.
    using GB = pl::GDIBandHeader;
    // For a band of 256 lines, factor 4 gives 64. The minimum matters on a short last band: with
    // 40 lines left the result is 40, not 64.
    const uint32_t subLines = factor > 1 ? std::min<uint32_t>(dc.wBandHeight / factor, lines) : lines;
    uint8_t* h = dc.MultiBit.data();
    std::memset(h, 0, GB::size);
    GB::tag::write(h, "GDIB", 4);
    GB::dwBlack::write(h, black);
    GB::dwYellow::write(h, yellow);
    GB::dwMagenta::write(h, magenta);
    GB::dwCyan::write(h, cyan);
    GB::wWidth::write(h, width);
    GB::wLines::write(h, static_cast<uint16_t>(subLines));
    if (lastBand) {
        // Read before the reset on the next line, which starts the following page as blank until a
        // band proves otherwise.
        GB::bAllEmpty::write(h, dc.bBlankPageMark ? 1 : 0);
        dc.bBlankPageMark = 1;
    }
}

// Prepares all 48 bytes of r except the data counts and the checksum; the caller adds those, and
// also replaces the plane.
void initPLBandHeader(const SorterDC& dc, uint8_t* r)
{
    std::memset(r, 0, 48);
    startRecord(r, pl::kBandHeader);
    r[pl::rec26::bOne] = 1;
    const uint8_t* gdib = dc.MultiBit.data();
    // These are the values SendBandHeader stored, so with a bits-mode factor the height is that of
    // one sub-band.
    uint32_t width = pl::GDIBandHeader::wWidth::read(gdib), height = pl::GDIBandHeader::wLines::read(gdib);
    ps::put_le32(r + pl::rec26::dwWidth, width);
    ps::put_le32(r + pl::rec26::dwHeight, height);
    ps::put_le32(r + pl::rec26::dwHeight2, height);
    r[pl::rec26::bThree] = 3;
    r[pl::rec26::bEightyEight] = 88;
    uint32_t b = dc.wCurBandNo, h = dc.wBandHeight;
    uint32_t H = isPoster(dc) ? dc.wTileHeight : meta::PageInfo::wPageHeight::read(dc.PageInfo.data());
    uint32_t bands = isPoster(dc) ? dc.wTileBands : dc.wBandsInPage;
    bool last = bands && b == bands - 1;
    bool secondOfPair = isBooklet(dc) && dc.dwBookletSide == 2;
    // Rotated pages and rotated booklets count from the bottom. With H = 6600 and h = 256, band 0
    // starts at 6344; the last band, 25, is set to 0 because 6600 - 6656 would wrap. Rotated
    // posters count from the top, and the second page of an unrotated or rotated booklet pair is
    // moved down by H.
    uint32_t first;
    if (dc.wRotatePage && !isPoster(dc))
        first = last ? 0 : H - (b + 1) * h;
    else if (dc.wRotatePage)
        first = b * h;
    else if (meta::JobInfo::wBookletRotate::read(dc.JobInfo.data()))
        first = (last ? 0 : H - (b + 1) * h) + (secondOfPair ? H : 0);
    else if (secondOfPair)
        first = b * h + H;
    else
        first = b * h;
    ps::put_le32(r + pl::rec26::dwFirstLine, first);
    ps::put_le32(r + pl::rec26::dwPlane, pl::kBlack);
    DbgViewPrint(&dc, 0, "Rdr: initPLBandHeader start:%d, w 0x%08X, h 0x%08X, MultiBit[0](0x%04X, 0x%04X)\n",
                 static_cast<int>(first), width, height, width, height);
}

// Appends to the block the caller has already begun, and the caller writes the plane's data right
// after it.
int sendPLBandHeader(SorterDC& dc, uint32_t plane, uint32_t bytes)
{
    DbgViewPrint(&dc, 0, "Rdr: sendPLBandHeader enter, plane %d bytes %d, in band %d of %d on %s page %d\n",
                 static_cast<int>(plane), static_cast<int>(bytes), dc.wCurBandNo, dc.wBandsInPage,
                 isMonochrome(dc) ? "mono" : "color", dc.wCurPageNo);
    uint8_t r[48];
    initPLBandHeader(dc, r);
    // An empty plane is announced with 2 data bytes instead of 0; in Jbig mode the empty stripe
    // written below follows the header.
    uint32_t count = bytes ? bytes : 2;
    ps::put_le32(r + pl::rec26::dwDataBytes, count);
    ps::put_le32(r + pl::rec26::dwDataBytes2, count);
    ps::put_le32(r + pl::rec26::dwPlane, plane);
    // Must stay behind the counts and the plane, since the checksum covers them.
    finishRecord(r);
    int ok = FillOutData(dc, kPatternHeader, r, sizeof r);
    if (!bytes && dc.CompressMode == meta::CompressMode::Jbig) {
        DbgViewPrint(&dc, 0, "Rdr: sendPLBandHeader empty band\n");
        ok = ok && FillOutData(dc, kPatternHeader, pl::kEmptyStripe, sizeof pl::kEmptyStripe);
    }
    DbgViewPrint(&dc, 0, "Rdr: sendPLBandHeader leave\n");
    return ok;
}

// Sends the white bands held back before the current one, each in its own block and under its own
// band number. With nothing pending it returns 1 at once.
int SendBlankBand(SorterDC& dc)
{
    uint32_t pending = dc.dwPendingWhiteBands;
    if (!pending) return 1;
    uint32_t h = dc.wBandHeight;
    uint32_t planes = isMonochrome(dc) ? 1 : 4;
    uint16_t savedBand = dc.wCurBandNo;
    // The pending bands are those just before the current one: at band 7 with 3 pending, bands 4,
    // 5 and 6 are sent.
    uint16_t firstBand = static_cast<uint16_t>(dc.wCurBandNo - pending);
    int ok = 1;
    for (uint32_t i = 0; i < pending && ok; ++i) {
        dc.wCurBandNo = static_cast<uint16_t>(firstBand + i);
        if (!beginBlock(dc, kKindBand, planes * (48 + h))) return 0;
        // Renews MultiBit for this band number, as the plane headers below read it; h is also the
        // byte count of every plane.
        SendBandHeader(dc, h, h, h, h);
        // The code has the value of kRowWhite in the row delta coder.
        std::vector<uint8_t> white(h, 0x80);  // one empty-row code per line
        static constexpr uint32_t kColourOrder[] = {pl::kCyan, pl::kMagenta, pl::kYellow, pl::kBlack};
        for (uint32_t plane : kColourOrder) {
            // A monochrome band has the black plane alone, which matches the single plane counted
            // in the block size.
            if (isMonochrome(dc) && plane != pl::kBlack) continue;
            ok = ok && sendPLBandHeader(dc, plane, h);
            ok = ok && FillOutData(dc, plane == pl::kBlack ? kPatternBlack : kPatternCyan, white.data(), h);
        }
        endBlock(dc);
    }
    // The caller goes on with its own band, so the borrowed number is put back; clearing the count
    // keeps these bands from being sent twice.
    dc.wCurBandNo = savedBand;
    dc.dwPendingWhiteBands = 0;
    return ok;
}

// Adds the two closing records to the block filled last instead of starting a new one, so a filled
// block must already exist. It returns that block's slot number, where 0 is a valid slot and no
// sign of failure.
int sendPLPageEnd(SorterDC& dc)
{
    auto* table = dc.pShareMemBlk;
    uint32_t fill = table->dwFillPos.load();
    // Steps back one slot, from 0 round to the last. The load and the store are separate, so
    // nothing else may move the fill position in between.
    table->dwFillPos.store(fill == 0 ? meta::kBandSlots - 1 : fill - 1);
    uint16_t saved = dc.wCurBandNo;
    uint32_t bands = isPoster(dc) ? dc.wTileBands : dc.wBandsInPage;
    // Unrotated pages close under their last band's number, or 0 when there are no bands; rotated
    // pages and rotated booklets close under band 0.
    if (!dc.wRotatePage)
        dc.wCurBandNo = (isBooklet(dc) && meta::JobInfo::wBookletRotate::read(dc.JobInfo.data()))
                            ? 0
                            : static_cast<uint16_t>(bands ? bands - 1 : 0);
    else
        dc.wCurBandNo = 0;
    dc.dwHeaderChk = kKindBand;
    uint32_t slot = CurrentSlot(dc);
    // Filling resumes at the size the block already has, so the records land behind its data
    // instead of over it.
    dc.dwCurFillSize = table->BANDBlockData[slot].dwSize;
    FillOutData(dc, kPatternHeader, pl::kRecord29, sizeof pl::kRecord29);
    FillOutData(dc, kPatternHeader, pl::kRecord24, sizeof pl::kRecord24);
    // Complete the slot again: size and kind, then the fill position moves on.
    FillShareMemBlock(dc);
    dc.wCurBandNo = saved;
    return static_cast<int>(slot);
}

}  // namespace render
