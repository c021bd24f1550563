// The job record and the page message writers: fixed offsets, written through the endian helpers.
#include "page_records.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "render/meta_records.h"
#include "settings.h"

namespace driver {
namespace {

using meta::setU16;
using meta::setU32;

void setU64(uint8_t* base, size_t offset, uint64_t v)
{
    setU32(base, offset, static_cast<uint32_t>(v));
    setU32(base, offset + 4, static_cast<uint32_t>(v >> 32));
}

void putText(uint8_t* base, size_t offset, const char* text, size_t cap)
{
    size_t n = strnlen(text, cap - 1);
    std::memcpy(base + offset, text, n);
}

bool turnsSheet(DWORD pagesPerSheet) { return pagesPerSheet == 2 || pagesPerSheet == 6 || pagesPerSheet == 8; }

}  // namespace

WORD printerPaperCode(int paperSize)
{
    struct Pair {
        int size;
        WORD code;
    };
    static constexpr Pair kCodes[] = {
        {1, 2},   {9, 1},   {5, 4},   {13, 5},   {37, 6},   {27, 7},   {28, 8},   {20, 9},   {43, 12},  {70, 19},  {34, 20},
        {7, 21},  {14, 22}, {243, 23}, {6, 24},  {11, 11},  {245, 14}, {246, 16}, {250, 15}, {252, 17}, {31, 25},  {242, 26},
        {241, 28}, {282, 45}, {276, 33}, {278, 32}, {279, 31}, {280, 30}, {277, 29}, {8, 35}, {17, 44}, {79, 67},
    };
    for (auto p : kCodes)
        if (p.size == paperSize)
            return p.code;
    return 0;
}

WORD longEdgePaperCode(WORD code)
{
    switch (code) {
    case 1: return 36;
    case 5: return 55;
    case 11: return 18;
    case 14: return 70;
    case 20: return 61;
    case 21: return 57;
    case 24: return 69;
    case 29: return 71;
    default: return code;
    }
}

WORD printerMediaCode(int mediaType)
{
    switch (mediaType) {
    case 2: return 3;
    case 253: return 11;
    case 254: return 24;
    case 255: return 10;
    case 256: return 8;
    case 257: return 1;
    case 258: return 2;
    case 259: return 4;
    case 263: return 6;
    case 264: return 5;
    default: return 0;
    }
}

WORD trayClass(int source) { return source == 4 ? 1 : source == 259 ? 2 : 0; }

std::vector<uint8_t> DLCMF_FillJobInfo(const PDEV& pdev, const JobConfig& cfg)
{
    namespace j = meta::job;
    std::vector<uint8_t> rec(meta::kJobHeadSize, 0);
    setU32(rec.data(), 0, meta::kJobMagic);
    setU32(rec.data(), 4, static_cast<uint32_t>(meta::kJobHeadSize));
    uint8_t* ji = rec.data() + 8;
    const DEVMODEW& pub = pdev.enviro.dmPublic;
    const DrvPrivate& p = pdev.enviro.priv;
    const bool reverse = p.wPrinterType == 1;
    const bool booklet = p.wDocStyle == 3;
    const WORD paperCode = printerPaperCode(pub.dmPaperSize);

    setU16(ji, j::wJobInfoSize, static_cast<uint16_t>(meta::kJobInfoSizeWord));
    putText(ji, j::szDriverName, pdev.szDriverName, 80);
    putText(ji, j::szDocName, pdev.szDocName, 82);
    putText(ji, j::szPortName, pdev.szPortName, 80);
    setU16(ji, j::wDuplex, static_cast<uint16_t>(pub.dmDuplex - 1));
    setU16(ji, 1028, 1);
    setU64(ji, j::hPrinter, reinterpret_cast<uintptr_t>(pdev.hPrinter));
    setU16(ji, 1058, 12);
    setU16(ji, j::wCopies, static_cast<uint16_t>(pub.dmCopies));
    setU16(ji, j::wCompressMode, cfg.wCompressMode);
    setU16(ji, j::wJobStringSize, p.wJobStringSize);
    putText(ji, j::szJobString, p.szJobString, 256);
    setU64(ji, j::hEngineDevice, reinterpret_cast<uintptr_t>(pdev.hEngineDevice));
    setU16(ji, j::wPrinterType, p.wPrinterType);
    setU16(ji, j::wDocStyle, static_cast<uint16_t>((p.wDocStyle & 0x0F) | (p.wDocStyle ? 0x8F00 : 0)));
    setU16(ji, j::wBookletBinding, p.wBookletBinding);
    int orientation = pub.dmOrientation;
    if (turnsSheet(p.dwPagesPerSheet) || booklet)
        orientation = orientation == 1 ? 2 : 1;
    setU16(ji, j::wSheetOrientation, static_cast<uint16_t>(orientation));
    setU32(ji, j::dwPaperCode, paperCode);
    setU16(ji, j::wScale, static_cast<uint16_t>(p.dwScaleOn ? p.wScale : 0));
    setU32(ji, 1604, 1);
    setU16(ji, j::wCollate, p.wCollate);
    setU16(ji, j::wFeedLongEdge, p.wFeedLongEdge);
    setU16(ji, j::wFirstInsert, reverse ? p.wLastInsert : p.wFirstInsert);
    setU16(ji, j::wLastInsert, reverse ? p.wFirstInsert : p.wLastInsert);
    setU16(ji, j::wPagesPerSheet, static_cast<uint16_t>(p.dwPagesPerSheet));
    setU16(ji, j::wPageBorder, static_cast<uint16_t>(p.dwPageBorder));
    setU16(ji, j::wPageOrder, static_cast<uint16_t>(p.dwPageOrder));
    std::memcpy(ji + j::wszFirstInsertFile, reverse ? p.wszTrailerFile : p.wszCoverFile, 128);
    std::memcpy(ji + j::wszLastInsertFile, reverse ? p.wszCoverFile : p.wszTrailerFile, 128);
    setU16(ji, j::wLayoutCode, p.wLayoutCode);
    ji[j::bRotate180] = static_cast<uint8_t>(p.wRotate180);
    setU32(ji, j::dwJobTime, p.dwJobTime);
    if (booklet) {
        const bool cover = p.wCoverOn != 0;
        setU16(ji, j::wCoverSource, cover ? trayClass(p.wCoverSource) : printerMediaCode(p.wMediaType));
        if (cover)
            setU16(ji, j::wCoverMedia, printerMediaCode(p.wCoverType));
        ji[j::bCover] = cover;
        setU16(ji, j::wBookletRotate, p.wRotate180);
    }
    std::memcpy(ji + j::bBalance, p.bBalance, 4);
    ji[j::bColorAdjust] = ji[j::bColorAdjust + 1] = ji[j::bColorAdjust + 2] = 100;
    ji[j::bTonerSaving] = static_cast<uint8_t>(p.wTonerSaving);
    ji[j::bThickness] = static_cast<uint8_t>(p.wThickness);
    setU32(ji, 3376, 30);
    setU16(ji, j::wPaperCode, paperCode);
    ji[j::bPrintMode] = static_cast<uint8_t>(p.wPrintMode);
    ji[j::bMonochrome] = p.dwColorMode == 1;
    ji[j::bCMSBitMode] = cfg.bCMSBitMode;
    ji[j::bMargins] = static_cast<uint8_t>(booklet && pub.dmPaperSize == DMPAPER_LEGAL ? 0 : p.dwMargins != 0);
    ji[j::bTraceText] = static_cast<uint8_t>(p.dwTraceText);
    ji[3390] = 2;
    std::memcpy(ji + j::bBalance2, p.bBalance, 4);
    ji[j::bRGBContrast] = static_cast<uint8_t>(p.dwRGBContrast);
    ji[j::bRGBSaturation] = static_cast<uint8_t>(p.dwRGBSaturation);
    ji[j::bRGBBright] = static_cast<uint8_t>(p.dwRGBBright);
    setU64(ji, j::pToneCurve, reinterpret_cast<uintptr_t>(pdev.JobData1));
    setU32(ji, j::dwDuplexPublic, static_cast<uint32_t>(pub.dmDuplex));
    setU16(ji, j::wRedEnhance, p.wRedEnhance);
    setU32(ji, j::dwRedTarget, p.dwRedTarget);
    setU32(ji, j::dwRedValue2, p.dwRedValue2);
    setU32(ji, j::dwRedValue3, p.dwRedValue3);
    return rec;
}

int sheetBandCount(const PDEV& pdev)
{
    const int height = pdev.SheetForm.wPrintHeight;
    const int band = pdev.wBandHeight > 0 ? pdev.wBandHeight : 256;
    return (height + band - 1) / band;
}

std::vector<uint8_t> DLCMF_FillPageInfo(const PDEV& pdev, int bandCount)
{
    namespace pg = meta::page;
    std::vector<uint8_t> info(meta::kPageInfoSize, 0);
    uint8_t* pi = info.data();
    const DEVMODEW& pub = pdev.enviro.dmPublic;
    const DrvPrivate& p = pdev.enviro.priv;
    const FormMetrics& sheet = pdev.SheetForm;
    setU16(pi, pg::wPageInfoSize, static_cast<uint16_t>(meta::kPageInfoSize));
    setU16(pi, pg::wBandCount, static_cast<uint16_t>(bandCount));
    setU32(pi, 104, 1);
    const WORD bits = p.wBitsMode & 0x7FFF;
    setU16(pi, pg::wBitsMode, static_cast<uint16_t>((bits == 1 || bits == 2 || bits == 4 ? bits : 0) | (p.wBitsMode & 0x8000)));
    setU16(pi, pg::bitPerColor, pub.dmColor == 1 ? 1 : 2);
    setU16(pi, 112, 1);
    setU16(pi, 114, 1);
    setU16(pi, 116, 6);
    for (int i = 0; i < 6; ++i)
        setU16(pi, 120 + 2 * i, 50);
    setU16(pi, 132, 50);
    setU16(pi, 134, 4);
    setU16(pi, 136, 4);
    WORD paperCode = printerPaperCode(pub.dmPaperSize);
    if (p.wFeedLongEdge == 1)
        paperCode = longEdgePaperCode(paperCode);
    setU16(pi, pg::wPaperCode, paperCode);
    setU16(pi, pg::wPaperWidthPx, sheet.wPaperWidth);
    setU16(pi, pg::wPaperHeightPx, sheet.wPaperHeight);
    setU16(pi, pg::wLeftMargin, sheet.wLeftMargin);
    setU16(pi, pg::wTopMargin, sheet.wTopMargin);
    const WORD media = printerMediaCode(p.wMediaType);
    static constexpr WORD kManualPapers[] = {6, 7, 8, 9, 12, 25, 26, 29, 30, 31, 32, 33};
    WORD tray = trayClass(pub.dmDefaultSource);
    if (std::find(std::begin(kManualPapers), std::end(kManualPapers), paperCode) != std::end(kManualPapers) ||
        (media != 0 && media != 5 && media != 8))
        tray = 1;
    setU16(pi, pg::wTray, static_cast<uint16_t>((tray & 0x0F) | (p.wTrayWord & 0xFFF0)));
    int orientation = pub.dmOrientation;
    const bool landscapeSheet = pdev.flPageState & kLandscapeSheet;
    if (turnsSheet(p.dwPagesPerSheet))
        orientation = landscapeSheet ? 1 : 2;
    else if (p.dwPagesPerSheet == 4 || p.dwPagesPerSheet == 9 || p.dwPagesPerSheet == 16)
        orientation = landscapeSheet ? 2 : 1;
    setU16(pi, pg::wOrientation, static_cast<uint16_t>(orientation));
    const DWORD horz = pdev.bAxesSwapped ? pdev.dwResY : pdev.dwResX;
    const DWORD vert = pdev.bAxesSwapped ? pdev.dwResX : pdev.dwResY;
    setU16(pi, pg::wResDivX, static_cast<uint16_t>(horz / 10));
    setU16(pi, pg::wResDivY, static_cast<uint16_t>(vert / 10));
    setU16(pi, pg::wPrintMode, p.wPrintMode);
    setU16(pi, pg::wMediaCode, media);
    setU16(pi, pg::wDebugOpt, static_cast<uint16_t>(pdev.dwDebugOpt));
    setU64(pi, pg::hEngineDevice, reinterpret_cast<uintptr_t>(pdev.hEngineDevice));
    // Until placement arrives the page is drawn one to a sheet at the printable origin.
    setU32(pi, pg::dwDrawnSize, static_cast<uint32_t>(sheet.wPrintWidth) << 16 | sheet.wPrintHeight);
    setU32(pi, pg::dwDrawnOrigin, 0);
    WORD pageWidth = sheet.wPrintWidth, pageHeight = sheet.wPrintHeight;
    if (p.wDocStyle == 3) {
        if (p.wFeedLongEdge == 1 && IsLongEdgePaper(&pdev))
            pageWidth /= 2;
        else
            pageHeight /= 2;
    }
    setU16(pi, pg::wPageWidth, pageWidth);
    setU16(pi, pg::wPageHeight, pageHeight);
    setU16(pi, pg::wLeftMargin2, sheet.wLeftMargin);
    setU16(pi, pg::wLeftMargin3, sheet.wLeftMargin);
    setU16(pi, pg::wTopMargin2, sheet.wTopMargin);
    setU16(pi, pg::wTopMargin3, sheet.wTopMargin);
    setU32(pi, pg::dwPageFlags, (pdev.flPageState & kBlankPage) ? 1 : 0);
    if (turnsSheet(p.dwPagesPerSheet))
        setU32(pi, pg::dwFirstSheet, (pdev.flPageState & kFirstLandscape) ? 0 : 1);
    setU32(pi, pg::dwPaperWidthUm, pdev.dwPaperWidthUm);
    setU32(pi, pg::dwPaperHeightUm, pdev.dwPaperHeightUm);
    return info;
}

std::vector<uint8_t> emptyPageMessage(const PDEV& pdev)
{
    const int bands = std::clamp(sheetBandCount(pdev), 1, static_cast<int>(meta::kMaxBands));
    // Meta Command block: tag, index head, one entry per band, a band end per band, the page end mark.
    std::vector<uint8_t> mc(meta::kTagSize + 2 + bands * (meta::kBandIndexEntrySize + meta::kCommandSize) + 4, 0);
    std::memcpy(mc.data(), meta::kBlockTags[0].data(), meta::kTagSize);
    mc[meta::kTagSize] = meta::kBandIndexMark;
    mc[meta::kTagSize + 1] = static_cast<uint8_t>(bands);
    size_t at = meta::kTagSize + 2 + bands * meta::kBandIndexEntrySize;
    for (int b = 0; b < bands; ++b, at += meta::kCommandSize)
        mc[at] = meta::MCMD_OP_BANDEND;
    std::memcpy(mc.data() + at, meta::kPageEndMark.data(), 4);

    const size_t sizes[meta::kBlockCount] = {mc.size(), meta::kTagSize, meta::kTagSize, meta::kTagSize, meta::kTagSize};
    size_t total = 0;
    for (size_t s : sizes)
        total += s;
    std::vector<uint8_t> msg(meta::kPageHeadSize + total, 0);
    setU32(msg.data(), meta::head::dwHeadSize, static_cast<uint32_t>(meta::kPageHeadSize));
    setU32(msg.data(), meta::head::dwDataSize, static_cast<uint32_t>(total));
    size_t offset = 0;
    for (int i = 0; i < meta::kBlockCount; ++i) {
        setU32(msg.data(), meta::head::dwBlockSizes + 4 * i, static_cast<uint32_t>(sizes[i]));
        setU32(msg.data(), meta::head::dwBlockOffsets + 4 * i, static_cast<uint32_t>(offset));
        offset += sizes[i];
    }
    std::vector<uint8_t> info = DLCMF_FillPageInfo(pdev, bands);
    // Descriptors in the page information's own order: Meta Command, ColorRop, BitBlt, Graph, Font.
    const size_t descAt[meta::kBlockCount] = {meta::page::descMetaCommand, meta::page::descBitBlt, meta::page::descGraph,
                                              meta::page::descColorRop, meta::page::descFont};
    for (int i = 0; i < meta::kBlockCount; ++i) {
        setU32(info.data(), descAt[i] + meta::desc::dwTotal, static_cast<uint32_t>(sizes[i]));
        setU32(info.data(), descAt[i] + meta::desc::dwUsed, static_cast<uint32_t>(sizes[i]));
    }
    std::memcpy(msg.data() + meta::kPageInfoOffsetInHead, info.data(), info.size());
    uint8_t* out = msg.data() + meta::kPageHeadSize;
    std::memcpy(out, mc.data(), mc.size());
    out += mc.size();
    for (int i = 1; i < meta::kBlockCount; ++i, out += meta::kTagSize)
        std::memcpy(out, meta::kBlockTags[i].data(), meta::kTagSize);
    return msg;
}

}  // namespace driver
