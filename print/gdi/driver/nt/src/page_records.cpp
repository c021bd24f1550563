// The job record and the page message writers: fixed offsets, written through the endian helpers.
#include "page_records.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "render/meta_records.h"
#include "settings.h"

namespace driver {
namespace {

// Driver text into a text field: at most one byte less than the field, so it stays NUL-terminated.
template <typename F>
void putText(uint8_t* record, const char* text)
{
    // The source length is cut to width minus one, so in a record that starts zero-filled the last
    // byte of the field stays zero even for an overlong text. A field of 32 bytes takes at most 31
    // characters.
    F::write(record, text, strnlen(text, F::width - 1));
}

// 2, 6 and 8 pages do not fill a square grid as 4, 9 and 16 do, so the sheet takes the opposite
// orientation to its logical pages. The job record and the page information both rely on this
// test.
bool turnsSheet(DWORD pagesPerSheet) { return pagesPerSheet == 2 || pagesPerSheet == 6 || pagesPerSheet == 8; }

}  // namespace

// Maps the DEVMODE paper size to the printer's code by a linear search; A4, size 9, gives 1 and
// Letter, size 1, gives 2. A size without an entry gives 0, which callers write into the records
// as it is.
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

// Codes without a long-edge variant pass through unchanged, 0 for an unknown paper included. A4's
// code 1 becomes 36, while Letter's code 2 stays 2.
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

// Types without a case, plain paper (1) among them, give 0. DLCMF_FillPageInfo reads 0 as no
// special media, so the paper source then keeps its say over the tray.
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

// Manual feed (4) is class 1, source 259 is class 2 and every other source falls to 0.
WORD trayClass(int source) { return source == 4 ? 1 : source == 259 ? 2 : 0; }

std::vector<uint8_t> DLCMF_FillJobInfo(const PDEV& pdev, const JobConfig& cfg)
{
    using JI = meta::JobInfo;
    using CS = cms::CMSSettings;
    // The record starts as zeros, so a field skipped below, such as the cover fields outside a
    // booklet, goes out as 0.
    std::vector<uint8_t> rec(meta::kJobHeadSize, 0);
    meta::JobHead::dwTag::write(rec.data(), meta::kJobMagic);
    meta::JobHead::dwSize::write(rec.data(), static_cast<uint32_t>(meta::kJobHeadSize));
    // ji, and later cs, point into rec, so the vector must not be resized before the last field is
    // written.
    uint8_t* ji = meta::JobHead::info::at(rec.data());
    const DEVMODEW& pub = pdev.enviro.dmPublic;
    const DrvPrivate& p = pdev.enviro.priv;
    // For printer type 1 the first and last inserts change places, both their settings and their
    // files. The two pairs of writes below must stay in step, or an insert would be paired with
    // the other one's file.
    const bool reverse = p.wPrinterType == 1;
    const auto style = meta::docStyleOf(p.wDocStyle);
    const bool booklet = style == meta::DocStyle::Booklet;
    const WORD paperCode = printerPaperCode(pub.dmPaperSize);

    JI::wJobInfoSize::write(ji, static_cast<uint16_t>(meta::kJobInfoSizeWord));
    putText<JI::szDriverName>(ji, pdev.szDriverName);
    putText<JI::szDocName>(ji, pdev.szDocName);
    putText<JI::szPortName>(ji, pdev.szPortName);
    // DEVMODE counts duplex modes from 1 and this field from 0: simplex 1 is written as 0,
    // long-edge 2 as 1 and short-edge 3 as 2. The unshifted value goes into dwDuplexPublic further
    // down.
    JI::wDuplex::write(ji, static_cast<uint16_t>(pub.dmDuplex - 1));
    JI::wReserved1028::write(ji, 1);
    JI::hPrinter::write(ji, reinterpret_cast<uintptr_t>(pdev.hPrinter));
    JI::wReserved1058::write(ji, 12);
    JI::wCopies::write(ji, static_cast<uint16_t>(pub.dmCopies));
    JI::wCompressMode::write(ji, cfg.wCompressMode);
    JI::wJobStringSize::write(ji, p.wJobStringSize);
    putText<JI::szJobString>(ji, p.szJobString);
    JI::hEngineDevice::write(ji, reinterpret_cast<uintptr_t>(pdev.hEngineDevice));
    JI::wPrinterType::write(ji, p.wPrinterType);
    // The high bits are added whenever the unmasked style word is non-zero; a style of 0 is
    // written as plain 0.
    JI::wDocStyle::write(ji, static_cast<uint16_t>((p.wDocStyle & meta::kDocStyleMask) |
                                                   (p.wDocStyle ? meta::kDocStyleHighBits : 0)));
    JI::wBookletBinding::write(ji, p.wBookletBinding);
    int orientation = pub.dmOrientation;
    // A portrait job (1) printed two-up or as a booklet lies on a landscape sheet (2), and the
    // reverse. Any value other than 1 turns into 1.
    if (turnsSheet(p.dwPagesPerSheet) || booklet)
        orientation = orientation == 1 ? 2 : 1;
    JI::wSheetOrientation::write(ji, static_cast<uint16_t>(orientation));
    JI::dwPaperCode::write(ji, paperCode);
    // A stored scale counts only while scaling is switched on; 0 stands for no scaling, whatever
    // wScale still holds.
    JI::wScale::write(ji, static_cast<uint16_t>(p.dwScaleOn ? p.wScale : 0));
    JI::dwReserved1604::write(ji, 1);
    JI::wCollate::write(ji, p.wCollate);
    JI::wFeedLongEdge::write(ji, p.wFeedLongEdge);
    JI::wFirstInsert::write(ji, reverse ? p.wLastInsert : p.wFirstInsert);
    JI::wLastInsert::write(ji, reverse ? p.wFirstInsert : p.wLastInsert);
    JI::wPagesPerSheet::write(ji, static_cast<uint16_t>(p.dwPagesPerSheet));
    JI::wPageBorder::write(ji, static_cast<uint16_t>(p.dwPageBorder));
    JI::wPageOrder::write(ji, static_cast<uint16_t>(p.dwPageOrder));
    JI::wszFirstInsertFile::write(ji, reverse ? p.wszTrailerFile : p.wszCoverFile, JI::wszFirstInsertFile::width);
    JI::wszLastInsertFile::write(ji, reverse ? p.wszCoverFile : p.wszTrailerFile, JI::wszLastInsertFile::width);
    JI::wLayoutCode::write(ji, p.wLayoutCode);
    JI::bRotate180::write(ji, static_cast<uint8_t>(p.wRotate180));
    JI::dwJobTime::write(ji, p.dwJobTime);
    if (booklet) {
        const bool cover = p.wCoverOn != 0;
        // The meaning of this field depends on bCover: with a cover it holds a tray class, without
        // one the media code of the body paper. wCoverMedia stays 0 in the second case.
        JI::wCoverSource::write(ji, cover ? trayClass(p.wCoverSource) : printerMediaCode(p.wMediaType));
        if (cover)
            JI::wCoverMedia::write(ji, printerMediaCode(p.wCoverType));
        JI::bCover::write(ji, cover);
        JI::wBookletRotate::write(ji, p.wRotate180);
    }
    for (size_t i = 0; i < JI::bBalance::count; ++i)
        JI::bBalance::write(ji, i, p.bBalance[i]);
    for (size_t i = 0; i < JI::bColorAdjust::count; ++i)
        JI::bColorAdjust::write(ji, i, 100);
    JI::bTonerSaving::write(ji, static_cast<uint8_t>(p.wTonerSaving));
    JI::bThickness::write(ji, static_cast<uint8_t>(p.wThickness));

    // The colour library's settings, a sub-record of the job record.
    uint8_t* cs = JI::cmsSettings::at(ji);
    CS::RecordSize::write(cs, CS::size);
    CS::wPaperCode::write(cs, paperCode);
    CS::bPrintMode::write(cs, static_cast<uint8_t>(p.wPrintMode));
    CS::bMonochrome::write(cs, p.dwColorMode == 1);
    CS::bCMSBitMode::write(cs, cfg.bCMSBitMode);
    // The conditional covers the whole expression: a booklet on Legal paper always gets 0, and any
    // other job gets 1 for a non-zero dwMargins, else 0.
    CS::bMargins::write(cs, static_cast<uint8_t>(booklet && pub.dmPaperSize == DMPAPER_LEGAL ? 0 : p.dwMargins != 0));
    CS::bTraceText::write(cs, static_cast<uint8_t>(p.dwTraceText));
    CS::Reserved18::write(cs, 2);
    for (size_t i = 0; i < CS::bBalance2::count; ++i)
        CS::bBalance2::write(cs, i, p.bBalance[i]);
    CS::bRGBContrast::write(cs, static_cast<uint8_t>(p.dwRGBContrast));
    CS::bRGBSaturation::write(cs, static_cast<uint8_t>(p.dwRGBSaturation));
    CS::bRGBBright::write(cs, static_cast<uint8_t>(p.dwRGBBright));

    // The record carries the address of the curve and not its bytes, so JobData1 has to stay in
    // place for as long as a reader follows the pointer.
    JI::pToneCurve::write(ji, const_cast<uint8_t*>(pdev.JobData1));
    JI::dwDuplexPublic::write(ji, static_cast<uint32_t>(pub.dmDuplex));
    JI::wRedEnhance::write(ji, p.wRedEnhance);
    JI::dwRedTarget::write(ji, p.dwRedTarget);
    JI::dwRedValue2::write(ji, p.dwRedValue2);
    JI::dwRedValue3::write(ji, p.dwRedValue3);
    return rec;
}

// With 7,000 lines and bands of 256 this is (7000 + 255) / 256 = 28, the last band being partly
// filled. A band height of zero or less falls back to 256, which also avoids a division by zero. A
// height of 0 gives no bands.
int sheetBandCount(const PDEV& pdev)
{
    const int height = pdev.SheetForm.wPrintHeight;
    const int band = pdev.wBandHeight > 0 ? pdev.wBandHeight : 256;
    return (height + band - 1) / band;
}

std::vector<uint8_t> DLCMF_FillPageInfo(const PDEV& pdev, int bandCount)
{
    using PI = meta::PageInfo;
    std::vector<uint8_t> info(meta::kPageInfoSize, 0);
    uint8_t* pi = info.data();
    const DEVMODEW& pub = pdev.enviro.dmPublic;
    const DrvPrivate& p = pdev.enviro.priv;
    const FormMetrics& sheet = pdev.SheetForm;
    PI::wPageInfoSize::write(pi, static_cast<uint16_t>(meta::kPageInfoSize));
    PI::wBandCount::write(pi, static_cast<uint16_t>(bandCount));
    meta::writeSentConstants(pi);
    // The low 15 bits are accepted only as 1, 2 or 4 and otherwise become 0, while the top bit is
    // carried over on its own: 0x8002 stays 0x8002, but 0x8003 becomes 0x8000.
    const WORD bits = p.wBitsMode & 0x7FFF;
    PI::wBitsMode::write(pi, static_cast<uint16_t>((bits == 1 || bits == 2 || bits == 4 ? bits : 0) | (p.wBitsMode & 0x8000)));
    PI::bitPerColor::write(pi, pub.dmColor == 1 ? 1 : 2);
    WORD paperCode = printerPaperCode(pub.dmPaperSize);
    // The long-edge step comes before the manual-paper search below, so that search sees the
    // changed code: 29 is in its list, but fed by the long edge it has become 71 and no longer
    // matches.
    if (p.wFeedLongEdge == 1)
        paperCode = longEdgePaperCode(paperCode);
    PI::wPaperCode::write(pi, paperCode);
    PI::wPaperWidthPx::write(pi, sheet.wPaperWidth);
    PI::wPaperHeightPx::write(pi, sheet.wPaperHeight);
    PI::wLeftMargin::write(pi, sheet.wLeftMargin);
    PI::wTopMargin::write(pi, sheet.wTopMargin);
    const WORD media = printerMediaCode(p.wMediaType);
    static constexpr WORD kManualPapers[] = {6, 7, 8, 9, 12, 25, 26, 29, 30, 31, 32, 33};
    WORD tray = trayClass(pub.dmDefaultSource);
    // Listed papers and any media code other than 0, 5 and 8 force tray class 1, overriding the
    // chosen source. Transparency, media code 3, is thus fed as class 1 even when the source is
    // 259.
    if (std::find(std::begin(kManualPapers), std::end(kManualPapers), paperCode) != std::end(kManualPapers) ||
        (media != 0 && media != 5 && media != 8))
        tray = 1;
    // The tray class fills the low four bits and the stored word supplies the other twelve: class
    // 2 with 0x1237 gives 0x1232.
    PI::wTray::write(pi, static_cast<uint16_t>((tray & 0x0F) | (p.wTrayWord & 0xFFF0)));
    int orientation = pub.dmOrientation;
    const bool landscapeSheet = pdev.flPageState & kLandscapeSheet;
    // For N-up sheets the page state decides and dmOrientation is ignored. The two groups read the
    // landscape flag in opposite ways, as in the first the page and the sheet are turned against
    // each other. One page per sheet keeps the public value.
    if (turnsSheet(p.dwPagesPerSheet))
        orientation = landscapeSheet ? 1 : 2;
    else if (p.dwPagesPerSheet == 4 || p.dwPagesPerSheet == 9 || p.dwPagesPerSheet == 16)
        orientation = landscapeSheet ? 2 : 1;
    PI::wOrientation::write(pi, static_cast<uint16_t>(orientation));
    // On a turned page the two resolutions trade places so that they follow the axes of the sheet.
    // They are sent in tens of dpi, 600 as 60.
    const DWORD horz = pdev.bAxesSwapped ? pdev.dwResY : pdev.dwResX;
    const DWORD vert = pdev.bAxesSwapped ? pdev.dwResX : pdev.dwResY;
    PI::wResDivX::write(pi, static_cast<uint16_t>(horz / 10));
    PI::wResDivY::write(pi, static_cast<uint16_t>(vert / 10));
    PI::wPrintMode::write(pi, p.wPrintMode);
    PI::wMediaCode::write(pi, media);
    PI::wDebugOpt::write(pi, static_cast<uint16_t>(pdev.dwDebugOpt));
    PI::hEngineDevice::write(pi, reinterpret_cast<uintptr_t>(pdev.hEngineDevice));
    // Until placement arrives the page is drawn one to a sheet at the printable origin.
    PI::dwDrawnSize::write(pi, static_cast<uint32_t>(sheet.wPrintWidth) << 16 | sheet.wPrintHeight);
    PI::dwDrawnOrigin::write(pi, 0);
    WORD pageWidth = sheet.wPrintWidth, pageHeight = sheet.wPrintHeight;
    // A booklet page takes half the sheet: half the width for long-edge feeding on a paper that
    // supports it, else half the height. A height of 7,001 gives 3,500, as the odd line is
    // dropped.
    if (meta::docStyleOf(p.wDocStyle) == meta::DocStyle::Booklet) {
        if (p.wFeedLongEdge == 1 && IsLongEdgePaper(&pdev))
            pageWidth /= 2;
        else
            pageHeight /= 2;
    }
    PI::wPageWidth::write(pi, pageWidth);
    PI::wPageHeight::write(pi, pageHeight);
    PI::wLeftMargin2::write(pi, sheet.wLeftMargin);
    PI::wLeftMargin3::write(pi, sheet.wLeftMargin);
    PI::wTopMargin2::write(pi, sheet.wTopMargin);
    PI::wTopMargin3::write(pi, sheet.wTopMargin);
    PI::dwPageFlags::write(pi, (pdev.flPageState & kBlankPage) ? 1 : 0);
    // Written for 2, 6 and 8 pages per sheet alone; other layouts leave the field 0, the same
    // value that kFirstLandscape gives here.
    if (turnsSheet(p.dwPagesPerSheet))
        PI::dwFirstSheet::write(pi, (pdev.flPageState & kFirstLandscape) ? 0 : 1);
    PI::dwPaperWidthUm::write(pi, pdev.dwPaperWidthUm);
    PI::dwPaperHeightUm::write(pi, pdev.dwPaperHeightUm);
    return info;
}

std::vector<uint8_t> emptyPageMessage(const PDEV& pdev)
{
    // The band count is stored in a single byte of the index head and an empty page still needs
    // one band, hence the limits at both ends.
    const int bands = std::clamp(sheetBandCount(pdev), 1, static_cast<int>(meta::kMaxBands));
    // Meta Command block: tag, index head, one entry per band, a band end per band, the page end mark.
    std::vector<uint8_t> mc(meta::kTagSize + 2 + bands * (meta::kBandIndexEntrySize + meta::kCommandSize) + 4, 0);
    std::memcpy(mc.data(), meta::kBlockTags[0].data(), meta::kTagSize);
    mc[meta::kTagSize] = meta::kBandIndexMark;
    mc[meta::kTagSize + 1] = static_cast<uint8_t>(bands);
    // Skips the tag, the two-byte head and the index, whose entries stay zero. The loop then
    // leaves at just behind the last band end, where the page end mark goes.
    size_t at = meta::kTagSize + 2 + bands * meta::kBandIndexEntrySize;
    for (int b = 0; b < bands; ++b, at += meta::kCommandSize)
        mc[at] = meta::MCMD_OP_BANDEND;
    std::memcpy(mc.data() + at, meta::kPageEndMark.data(), 4);

    // Only the first block has content; the other four are a bare tag each. The order here has to
    // match kBlockTags and kDescriptorAt, which are indexed alike.
    const size_t sizes[meta::kBlockCount] = {mc.size(), meta::kTagSize, meta::kTagSize, meta::kTagSize, meta::kTagSize};
    size_t total = 0;
    for (size_t s : sizes)
        total += s;
    std::vector<uint8_t> msg(meta::kPageHeadSize + total, 0);
    meta::PageHead::dwHeadSize::write(msg.data(), static_cast<uint32_t>(meta::kPageHeadSize));
    meta::PageHead::dwDataSize::write(msg.data(), static_cast<uint32_t>(total));
    std::vector<uint8_t> info = DLCMF_FillPageInfo(pdev, bands);
    size_t offset = 0;
    for (int i = 0; i < meta::kBlockCount; ++i) {
        meta::PageHead::dwBlockSizes::write(msg.data(), i, static_cast<uint32_t>(sizes[i]));
        // Offsets count from the first byte after the page head and not from the start of the
        // message, so block 0 is at 0 and block 1 at mc.size().
        meta::PageHead::dwBlockOffsets::write(msg.data(), i, static_cast<uint32_t>(offset));
        offset += sizes[i];
        meta::BlockDesc::dwTotal::write(info.data() + meta::kDescriptorAt[i], static_cast<uint32_t>(sizes[i]));
        meta::BlockDesc::dwUsed::write(info.data() + meta::kDescriptorAt[i], static_cast<uint32_t>(sizes[i]));
    }
    // The page information is copied only now because the loop above has just filled in its block
    // descriptors; an earlier copy would carry zeros there.
    std::memcpy(meta::PageHead::info::at(msg.data()), info.data(), info.size());
    uint8_t* out = msg.data() + meta::kPageHeadSize;
    std::memcpy(out, mc.data(), mc.size());
    out += mc.size();
    // Starts at 1 because block 0 already brought its own tag along in mc.
    for (int i = 1; i < meta::kBlockCount; ++i, out += meta::kTagSize)
        std::memcpy(out, meta::kBlockTags[i].data(), meta::kTagSize);
    return msg;
}

}  // namespace driver
