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
    bool composing = duplexMode(dc) == 3 && longEdgeFeed(dc) && dc.pageStore;
    return composing ? dc.pageStore->lineBits : 0;
}

// Outside text inside a quoted PJL value: nothing may end the quote or the line.
char pjlSafe(uint8_t c) { return (c == '"' || c < 0x20 || c == 0x7F) ? '_' : static_cast<char>(c); }

void startRecord(uint8_t* r, uint8_t code)
{
    r[0] = pl::kRecordMark;
    r[1] = pl::recordLength(code);
    r[2] = code;
}

void finishRecord(uint8_t* r) { CalcPLChecksum(r, r + r[1] - 1); }

// A writer's block: set the kind and size, allocate, fill, complete.
bool beginBlock(SorterDC& dc, uint32_t kind, uint32_t size)
{
    dc.dwHeaderChk = kind;
    dc.dwBlockSize = size;
    return AllocateShareMEM(dc) != 0;
}

void endBlock(SorterDC& dc)
{
    FillShareMemBlock(dc);
    dc.dwBlockSize = 0;
}

}  // namespace

uint8_t CalcPLChecksum(uint8_t* record, uint8_t* position)
{
    if (!record || !position || position < record) return 0;
    uint8_t sum = pl::checksum(record, static_cast<size_t>(position - record));
    *position = sum;
    return sum;
}

int SwapBytes(uint8_t* field, int width)
{
    if (!field) return 0;
    if (width == 1) {
        std::swap(field[0], field[1]);
        return 1;
    }
    if (width == 2) {
        std::swap(field[0], field[3]);
        std::swap(field[1], field[2]);
        return 1;
    }
    return 0;
}

int SwapGDIHeader(uint8_t* record, int kind)
{
    if (!record) return 0;
    if (kind == 2) {
        SwapBytes(record + 4, 2);
        for (size_t off = 12; off <= 30; off += 2) SwapBytes(record + off, 1);
        SwapBytes(record + 34, 1);
        for (size_t off : {36, 40, 44, 48}) SwapBytes(record + off, 2);
        SwapBytes(record + 52, 1);
        SwapBytes(record + 54, 1);
        SwapBytes(record + 56, 2);
        SwapBytes(record + 60, 2);
        return 1;
    }
    if (kind == 3) {
        for (size_t off : {4, 8, 12, 16, 20}) SwapBytes(record + off, 2);
        for (size_t off : {24, 26, 28}) SwapBytes(record + off, 1);
        return 1;
    }
    return 0;
}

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
    static_assert(std::size(kTable) == 33);
    for (const Row& row : kTable)
        if (row.printer == code) return row.windows;
    return 0;
}

uint32_t BitsModeFactor(const SorterDC& dc)
{
    uint16_t bits = pageU16(dc, meta::page::wBitsMode) & 0x7FFF;
    return bits == 1 ? 2 : bits == 4 ? 4 : 1;
}

std::string BuildPjlHeader(const uint8_t* jobInfo, std::u16string_view computerName, const SYSTEMTIME& now)
{
    std::string out;
    out += pl::kPjlHello;
    out += pl::kPjlLanguageVersion;
    char time[64];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d:%02d:%04d", now.wMinute, now.wHour, now.wDay, now.wMonth,
                  now.wYear);
    out += pl::kPjlJobTime;
    out += time;
    out += "\r\n";
    out += pl::kPjlJobOwner;
    out += '"';
    for (char16_t unit : computerName.substr(0, 15)) {
        uint8_t lo = static_cast<uint8_t>(unit), hi = static_cast<uint8_t>(unit >> 8);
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
    const uint8_t* name = jobInfo + meta::job::szDocName;
    for (size_t i = 0; i + 1 < 82; i += 2) {
        if (name[i] == 0 && name[i + 1] == 0) break;
        out += name[i] ? pjlSafe(name[i]) : '\0';
        out += name[i + 1] ? pjlSafe(name[i + 1]) : '\0';
        if (name[i + 1] == 0) break;  // the terminating zero sits in the unit's high byte
    }
    out += "\"\r\n";
    out += pl::kPjlEnterPl;
    return out;
}

int SendJobHeader(SorterDC& dc, const uint8_t* firstPageInfo)
{
    DbgViewPrint(&dc, 0, "Rdr: SendJobHeader enter\n");
    dc.wFirstPageBits = meta::u16At(firstPageInfo, meta::page::wBitsMode);
    WCHAR computer[100] = {};
    DWORD size = 100;
    if (!GetComputerNameW(computer, &size)) size = 0;
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string pjl = BuildPjlHeader(dc.JobInfo.data(), std::u16string_view(computer, size), now);

    uint8_t r17[10] = {}, r21[5] = {}, r28[5] = {};
    startRecord(r17, pl::kJobSettings);
    uint16_t mode = duplexMode(dc);
    uint8_t flags = (mode == 1 || mode == 2) ? 0x20 : mode == 3 ? 0x28 : 0;
    if (meta::u32At(dc.JobInfo.data(), meta::job::dwDuplexPublic) > 1) flags = static_cast<uint8_t>((flags & ~0x60) | 0x20);
    r17[pl::rec17::bDuplexFlags] = flags;
    ps::put_le32(r17 + pl::rec17::dwJobId, GetTickCount());
    r17[pl::rec17::bOne] = 1;
    finishRecord(r17);
    startRecord(r21, pl::kThickness);
    r21[3] = dc.JobInfo[meta::job::bThickness];
    finishRecord(r21);
    startRecord(r28, pl::kTonerSaving);
    r28[3] = dc.JobInfo[meta::job::bTonerSaving];
    finishRecord(r28);

    uint32_t total = static_cast<uint32_t>(pjl.size()) + 20;
    dc.dwHeaderChk = kKindJobHeader;
    if (!beginBlock(dc, kKindJobHeader, std::max<uint32_t>(288, total))) return 0;
    DbgViewPrint(&dc, 0, "Rdr: SendJobHeader send new format GDI job header\n");
    FillOutData(dc, kPatternHeader, reinterpret_cast<const uint8_t*>(pjl.data()), static_cast<uint32_t>(pjl.size()));
    FillOutData(dc, kPatternHeader, r17, sizeof r17);
    FillOutData(dc, kPatternHeader, r21, sizeof r21);
    FillOutData(dc, kPatternHeader, r28, sizeof r28);
    endBlock(dc);
    if (!dc.szCollateFile.empty()) {
        DbgLogFile(&dc, 0, "SendJobHeader: temp name  = %s", ps::to_utf8(dc.szCollateFile).c_str());
        DeleteCollateRemnant(dc);
    }
    DbgViewPrint(&dc, 0, "Rdr: SendJobHeader leave\n");
    return 1;
}

void SendPageCmd(SorterDC& dc)
{
    uint8_t* h = dc.PageHeader.data();
    std::memset(h, 0, pl::kGdipSize);
    std::memcpy(h, "GDIP", 4);
    ps::put_le32(h + pl::gdip::dwSize, pl::kGdipSize);
    uint16_t tray = pageU16(dc, meta::page::wTray);
    uint16_t mode = duplexMode(dc);
    bool booklet = mode == 3;
    h[pl::gdip::bPaperCode] = static_cast<uint8_t>(pageU16(dc, meta::page::wPaperCode));
    h[pl::gdip::bTray] = dc.bFileMode ? 2 : static_cast<uint8_t>(tray);
    h[pl::gdip::bMediaCode] = static_cast<uint8_t>(pageU16(dc, meta::page::wMediaCode));
    h[pl::gdip::bTrayHigh] = static_cast<uint8_t>(tray >> 8);
    uint32_t factor = BitsModeFactor(dc);
    uint32_t bandWidth = storeBandWidth(dc) ? storeBandWidth(dc) : dc.wBandWidth;
    uint32_t scan = isPoster(dc) ? dc.wTileLineWidth * factor
                                 : (bandWidth + ((dc.CompressMode == 1 && !(dc.DebugOpt & 0x10)) ? 32 : 0)) * factor;
    ps::put_le16(h + pl::gdip::wScanLine, static_cast<uint16_t>(scan));
    uint16_t height = pageU16(dc, meta::page::wPageHeight);
    uint16_t lines = isPoster(dc) ? dc.wTileHeight : (booklet && !longEdgeFeed(dc)) ? height * 2 : height;
    ps::put_le16(h + pl::gdip::wLines, lines);
    uint16_t top = pageU16(dc, dc.wRotatePage ? meta::page::wTopMargin3 : meta::page::wTopMargin2);
    uint16_t left = pageU16(dc, dc.wRotatePage ? meta::page::wLeftMargin3 : meta::page::wLeftMargin2);
    for (int i = 0; i < 4; ++i) {
        ps::put_le16(h + pl::gdip::wTopMargins + 2 * i, top);
        ps::put_le16(h + pl::gdip::wLeftMargins + 2 * i, left);
    }
    h[pl::gdip::bPlanes] = 4;
    uint8_t flags = 1;
    if (mode != 0) flags |= 0x4;
    bool back = mode == 3 ? (dc.wCurPageNo % 4) == 3 : (dc.wCurPageNo % 2) == 0;
    if (mode != 0 && back) flags |= 0x8;
    if (!dc.bDuplexOn || dc.bFileMode) flags &= static_cast<uint8_t>(~0xC);
    if (dc.bFileMode && dc.wCurPageNo == 1) flags |= 0x10;
    if (dc.bBlankPage || pageU32(dc, meta::page::dwPageFlags) != 0) flags |= 0x20;
    h[pl::gdip::bFlags] = flags;
    ps::put_le16(h + pl::gdip::wPageNo, booklet ? static_cast<uint16_t>((dc.wCurPageNo + 1) / 2) : dc.wCurPageNo);
    uint16_t bands = (booklet && !longEdgeFeed(dc)) ? static_cast<uint16_t>(2 * dc.wBandsInPage - 2) : dc.wBandsInPage;
    ps::put_le16(h + pl::gdip::wBands, bands);
    uint32_t paperW = pageU16(dc, meta::page::wPaperWidthPx), paperH = pageU16(dc, meta::page::wPaperHeightPx);
    uint32_t wUm = (paperW * 25400 + 599) / 600, hUm = (paperH * 25400 + 599) / 600;
    uint16_t layout = layoutCode(dc);
    if (layout == 12) {
        wUm = ((paperW + 354 + 1) / 2 * 25400 + 599) / 600;
        DbgLogFile(&dc, 0, " wPaperWidthmm = %d,wPaperHeightmm = %d", static_cast<int>(wUm), static_cast<int>(hUm));
    } else if (layout == 22 || layout == 33 || layout == 44) {
        uint32_t n = layout / 11;
        wUm = (paperW / n) * 25400 / 600;
        hUm = (paperH / n) * 25400 / 600;
    }
    if (isPoster(dc) && h[pl::gdip::bPaperCode] == 255) {
        wUm = pageU32(dc, meta::page::dwPaperWidthUm);
        hUm = pageU32(dc, meta::page::dwPaperHeightUm);
    }
    if (isPoster(dc)) DbgLogFile(&dc, 0, " papaersize = %d", h[pl::gdip::bPaperCode]);
    ps::put_le32(h + pl::gdip::dwWidthUm, wUm);
    ps::put_le32(h + pl::gdip::dwHeightUm, hUm);
    uint32_t drawn = pageU32(dc, meta::page::dwDrawnOrigin), size = pageU32(dc, meta::page::dwDrawnSize);
    DbgViewPrint(&dc, 0,
                 "Rdr: SendPageCmd: page %d band %d of %d:\n\t\t\t\t 1st line %d, last line %d \n\t\t\t\t size %d, type "
                 "%d, tray %d\n\t\t\t\t width %dum, height %dum, scanline %d\n",
                 dc.wCurPageNo, dc.wCurBandNo, dc.wBandsInPage, static_cast<int>(drawn & 0xFFFF),
                 static_cast<int>((drawn & 0xFFFF) + (size & 0xFFFF)), h[pl::gdip::bPaperCode], h[pl::gdip::bMediaCode],
                 h[pl::gdip::bTray], static_cast<int>(wUm), static_cast<int>(hUm), static_cast<int>(scan));
}

int sendPLPageHeader(SorterDC& dc)
{
    DbgViewPrint(&dc, 0, "Rdr: sendPLPageHeader enter\n\t\t wCurPageNo %d, wCurBandNo %d\n\t\t dwHeaderChk is  %d\n",
                 dc.wCurPageNo, dc.wCurBandNo, static_cast<int>(dc.dwHeaderChk));
    if (dc.wCurBandNo != 0) {
        DbgViewPrint(&dc, 0, "Rdr: sendPLPageHeader leave due to curband is %d", dc.wCurBandNo);
        return 1;
    }
    uint8_t r18[18] = {}, r19[12] = {}, r12[18] = {};
    uint16_t mode = duplexMode(dc);
    bool coverPage = mode == 3 && dc.JobInfo[meta::job::bCover] == 1 && (dc.wCurPageNo == 1 || dc.wCurPageNo == 3);
    startRecord(r18, pl::kPageSettings);
    r18[pl::rec18::bPaperCode] = static_cast<uint8_t>(pageU16(dc, meta::page::wPaperCode));
    r18[pl::rec18::bMediaCode] =
        static_cast<uint8_t>(coverPage ? jobU16(dc, meta::job::wCoverMedia) : pageU16(dc, meta::page::wMediaCode));
    r18[pl::rec18::bResolution] = pageU16(dc, meta::page::wPrintMode) == 1 ? 120 : 60;
    r18[pl::rec18::bSixty] = 60;
    r18[pl::rec18::bTray] =
        static_cast<uint8_t>((coverPage ? jobU16(dc, meta::job::wCoverSource) : pageU16(dc, meta::page::wTray)) & 0xF);
    r18[pl::rec18::bBands] = static_cast<uint8_t>(dc.wBandsInPage);
    ps::put_le16(r18 + pl::rec18::wCopies, dc.bCollateCopy ? 1 : jobU16(dc, meta::job::wCopies));
    ps::put_le16(r18 + pl::rec18::wLeft8, static_cast<uint16_t>(roundUp(pageU16(dc, meta::page::wLeftMargin2), 8)));
    ps::put_le16(r18 + pl::rec18::wLeft, pageU16(dc, meta::page::wLeftMargin3));
    ps::put_le16(r18 + pl::rec18::wPageNo, dc.wCurPageNo);
    finishRecord(r18);

    startRecord(r19, pl::kPageSize);
    ps::put_le16(r19 + pl::rec19::wPaperWidthPx, pageU16(dc, meta::page::wPaperWidthPx));
    ps::put_le16(r19 + pl::rec19::wPaperHeightPx, pageU16(dc, meta::page::wPaperHeightPx));
    ps::put_le16(r19 + pl::rec19::wPageWidth, pageU16(dc, meta::page::wPageWidth));
    ps::put_le16(r19 + pl::rec19::wPageHeight, pageU16(dc, meta::page::wPageHeight));
    finishRecord(r19);

    startRecord(r12, pl::kRasterFormat);
    r12[pl::rec12::bColour] = isMonochrome(dc) ? 0 : 3;
    r12[pl::rec12::bFormat] = static_cast<uint8_t>(pl::rec12::kFormatBase | (dc.JobInfo[meta::job::bCMSBitMode] & 3) |
                                                   (dc.CompressMode != 0 ? pl::rec12::kFormatCoded : 0));
    uint32_t width = pageU16(dc, meta::page::wPageWidth), height = pageU16(dc, meta::page::wPageHeight);
    uint16_t layout = layoutCode(dc);
    if (layout == 22 || layout == 33 || layout == 44) {
        width /= layout / 11;
        height /= layout / 11;
    } else if (mode == 3) {
        height *= 2;
    }
    ps::put_le16(r12 + pl::rec12::wWidth, static_cast<uint16_t>(roundUp(width, 32)));
    ps::put_le16(r12 + pl::rec12::wHeight, static_cast<uint16_t>(height));
    finishRecord(r12);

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
    SendPageCmd(dc);
    SwapGDIHeader(dc.PageHeader.data(), 2);
    int ok = sendPLPageHeader(dc);
    SystemDebugger("Rdr: SendOnePage leave\n");
    return ok;
}

void SendBandHeader(SorterDC& dc, uint32_t cyan, uint32_t magenta, uint32_t yellow, uint32_t black)
{
    DbgViewPrint(&dc, 3, "Rdr: SendBandHeader enter, c %d, m %d, y %d, k %d\n", static_cast<int>(cyan),
                 static_cast<int>(magenta), static_cast<int>(yellow), static_cast<int>(black));
    uint32_t factor = BitsModeFactor(dc);
    uint32_t lines = dc.wBandHeight;
    uint32_t bandsInPage = isPoster(dc) ? dc.wTileBands : dc.wBandsInPage;
    bool lastBand = bandsInPage && dc.wCurBandNo == bandsInPage - 1;
    uint16_t pageHeight = isPoster(dc) ? dc.wTileHeight : meta::u16At(dc.PageInfo.data(), meta::page::wPageHeight);
    if (lastBand && pageHeight % dc.wBandHeight) lines = pageHeight % dc.wBandHeight;
    uint16_t width = isPoster(dc) ? dc.wTileLineWidth : dc.wBandWidth;
    if (storeBandWidth(dc)) width = static_cast<uint16_t>(storeBandWidth(dc));
    uint32_t sub = factor > 1 ? dc.wBandHeight / factor : lines;
    for (uint32_t i = 0; i < factor && i < kMultiBitBuffers; ++i) {
        uint8_t* h = dc.MultiBit[i];
        if (!h) continue;
        std::memset(h, 0, pl::kGdibSize);
        std::memcpy(h, "GDIB", 4);
        ps::put_le32(h + pl::gdib::dwBlack, black);
        ps::put_le32(h + pl::gdib::dwYellow, yellow);
        ps::put_le32(h + pl::gdib::dwMagenta, magenta);
        ps::put_le32(h + pl::gdib::dwCyan, cyan);
        ps::put_le16(h + pl::gdib::wWidth, width);
        uint32_t subLines = factor > 1 ? std::min(sub, lines > i * sub ? lines - i * sub : 0) : lines;
        ps::put_le16(h + pl::gdib::wLines, static_cast<uint16_t>(subLines));
        if (lastBand) h[pl::gdib::bAllEmpty] = dc.bBlankPageMark ? 1 : 0;
    }
    if (lastBand) dc.bBlankPageMark = 1;
    SwapGDIHeader(dc.MultiBit[0], 3);
}

void initPLBandHeader(const SorterDC& dc, uint8_t* r)
{
    std::memset(r, 0, 48);
    startRecord(r, pl::kBandHeader);
    r[pl::rec26::bOne] = 1;
    const uint8_t* gdib = dc.MultiBit[0];
    uint32_t width = ps::be16(gdib + pl::gdib::wWidth), height = ps::be16(gdib + pl::gdib::wLines);
    ps::put_le32(r + pl::rec26::dwWidth, width);
    ps::put_le32(r + pl::rec26::dwHeight, height);
    ps::put_le32(r + pl::rec26::dwHeight2, height);
    r[pl::rec26::bThree] = 3;
    r[pl::rec26::bEightyEight] = 88;
    uint32_t b = dc.wCurBandNo, h = dc.wBandHeight;
    uint32_t H = isPoster(dc) ? dc.wTileHeight : meta::u16At(dc.PageInfo.data(), meta::page::wPageHeight);
    uint32_t bands = isPoster(dc) ? dc.wTileBands : dc.wBandsInPage;
    bool last = bands && b == bands - 1;
    bool secondOfPair = duplexMode(dc) == 3 && dc.dwBookletSide == 2;
    uint32_t first;
    if (dc.wRotatePage && !isPoster(dc))
        first = last ? 0 : H - (b + 1) * h;
    else if (dc.wRotatePage)
        first = b * h;
    else if (meta::u16At(dc.JobInfo.data(), meta::job::wBookletRotate))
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

int sendPLBandHeader(SorterDC& dc, uint32_t plane, uint32_t bytes)
{
    DbgViewPrint(&dc, 0, "Rdr: sendPLBandHeader enter, plane %d bytes %d, in band %d of %d on %s page %d\n",
                 static_cast<int>(plane), static_cast<int>(bytes), dc.wCurBandNo, dc.wBandsInPage,
                 isMonochrome(dc) ? "mono" : "color", dc.wCurPageNo);
    uint8_t r[48];
    initPLBandHeader(dc, r);
    uint32_t count = bytes ? bytes : 2;
    ps::put_le32(r + pl::rec26::dwDataBytes, count);
    ps::put_le32(r + pl::rec26::dwDataBytes2, count);
    ps::put_le32(r + pl::rec26::dwPlane, plane);
    finishRecord(r);
    int ok = FillOutData(dc, kPatternHeader, r, sizeof r);
    if (!bytes && dc.CompressMode == 2) {
        DbgViewPrint(&dc, 0, "Rdr: sendPLBandHeader empty band\n");
        ok = ok && FillOutData(dc, kPatternHeader, pl::kEmptyStripe, sizeof pl::kEmptyStripe);
    }
    DbgViewPrint(&dc, 0, "Rdr: sendPLBandHeader leave\n");
    return ok;
}

int SendBlankBand(SorterDC& dc)
{
    uint32_t pending = dc.dwPendingWhiteBands;
    if (!pending) return 1;
    uint32_t h = dc.wBandHeight;
    uint32_t planes = isMonochrome(dc) ? 1 : 4;
    uint16_t savedBand = dc.wCurBandNo;
    uint16_t firstBand = static_cast<uint16_t>(dc.wCurBandNo - pending);
    int ok = 1;
    for (uint32_t i = 0; i < pending && ok; ++i) {
        dc.wCurBandNo = static_cast<uint16_t>(firstBand + i);
        if (!beginBlock(dc, kKindBand, planes * (48 + h))) return 0;
        SendBandHeader(dc, h, h, h, h);
        std::vector<uint8_t> white(h, 0x80);  // one empty-row code per line
        static constexpr uint32_t kColourOrder[] = {pl::kCyan, pl::kMagenta, pl::kYellow, pl::kBlack};
        for (uint32_t plane : kColourOrder) {
            if (isMonochrome(dc) && plane != pl::kBlack) continue;
            ok = ok && sendPLBandHeader(dc, plane, h);
            ok = ok && FillOutData(dc, plane == pl::kBlack ? kPatternBlack : kPatternCyan, white.data(), h);
        }
        endBlock(dc);
    }
    dc.wCurBandNo = savedBand;
    dc.dwPendingWhiteBands = 0;
    return ok;
}

int sendPLPageEnd(SorterDC& dc)
{
    auto* table = dc.pShareMemBlk;
    uint32_t fill = table->dwFillPos.load();
    table->dwFillPos.store(fill == 0 ? meta::kBandSlots - 1 : fill - 1);
    uint16_t saved = dc.wCurBandNo;
    uint32_t bands = isPoster(dc) ? dc.wTileBands : dc.wBandsInPage;
    if (!dc.wRotatePage)
        dc.wCurBandNo = (duplexMode(dc) == 3 && meta::u16At(dc.JobInfo.data(), meta::job::wBookletRotate))
                            ? 0
                            : static_cast<uint16_t>(bands ? bands - 1 : 0);
    else
        dc.wCurBandNo = 0;
    dc.dwHeaderChk = kKindBand;
    uint32_t slot = CurrentSlot(dc);
    dc.dwCurFillSize = table->BANDBlockData[slot].dwSize;
    FillOutData(dc, kPatternHeader, pl::kRecord29, sizeof pl::kRecord29);
    FillOutData(dc, kPatternHeader, pl::kRecord24, sizeof pl::kRecord24);
    // Complete the slot again: size and kind, then the fill position moves on.
    FillShareMemBlock(dc);
    dc.wCurBandNo = saved;
    return static_cast<int>(slot);
}

}  // namespace render
