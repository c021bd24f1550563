// The job and page messages the graphics driver hands to the renderer, and the band-block table
// through which the renderer hands the printer stream back. Packed little-endian message formats: the
// job and page records are declared once here as typed fields (base/packed_record.h) with their layouts
// proven gap-free; nothing casts a struct over message bytes.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/endian.h"
#include "base/packed_record.h"
#include "cms/records.h"

namespace meta {

// "GDIC", "GDIJ" and the page-message head, as the u32 the renderer reads at offset 0.
inline constexpr uint32_t kJobMagic = 0x43494447;    // "GDIC"
inline constexpr uint32_t kJobEndMagic = 0x4A494447; // "GDIJ"

// Field access over message bytes (the command and block records below are still named by offset).
inline uint16_t u16At(const uint8_t* base, size_t offset) { return ps::le16(base + offset); }
inline uint32_t u32At(const uint8_t* base, size_t offset) { return ps::le32(base + offset); }
inline void setU16(uint8_t* base, size_t offset, uint16_t v) { ps::put_le16(base + offset, v); }
inline void setU32(uint8_t* base, size_t offset, uint32_t v) { ps::put_le32(base + offset, v); }

using ps::ArrayField;
using ps::Field;
using ps::Reserved;
using ps::SubRecord;
using ps::TextField;
using ps::WideTextField;

// The document style, bits 0..3 of wDocStyle; any other style than single-sided sets the high bits
// 0x8F00 as well (the renderer takes them as the duplex-on flag and four duplex sub-flags).
enum class DocStyle : uint16_t {
    SingleSided = 0,
    LongEdgeDuplex = 1,
    ShortEdgeDuplex = 2,
    Booklet = 3,     // two pages side by side on each side of a folded sheet
    FifthStyle = 4,  // printed on both sides like 1 and 2; the driver never sends it
};
inline constexpr uint16_t kDocStyleMask = 0x000F;
inline constexpr uint16_t kDocStyleHighBits = 0x8F00;
inline constexpr uint16_t kDuplexOnBit = 0x8000;        // the renderer's duplex-on flag
inline constexpr uint16_t kFirstDuplexSubFlag = 0x0800;  // bits 11, 10, 9, 8: the four duplex sub-flags
// The styles whose sheets carry one page on each side.
constexpr bool isDuplex(DocStyle style)
{
    return style == DocStyle::LongEdgeDuplex || style == DocStyle::ShortEdgeDuplex || style == DocStyle::FifthStyle;
}
constexpr DocStyle docStyleOf(uint16_t word) { return static_cast<DocStyle>(word & kDocStyleMask); }
constexpr uint16_t docStyleWord(DocStyle style)
{
    const auto bits = static_cast<uint16_t>(static_cast<uint16_t>(style) & kDocStyleMask);
    return static_cast<uint16_t>(bits | (bits ? kDocStyleHighBits : 0));
}

// Poster layouts, wLayoutCode: rows and columns of sheets as two digits. The driver sets 0, 22, 33
// and 44; 12 (1 x 2) is a defined code it never sets.
enum class PosterLayout : uint16_t { None = 0, OneByTwo = 12, TwoByTwo = 22, ThreeByThree = 33, FourByFour = 44 };
constexpr bool isPosterLayout(uint16_t code) { return code == 12 || code == 22 || code == 33 || code == 44; }
// Sheets the page is printed on: 2, 4, 9 or 16; 0 for no poster.
constexpr int posterTileCount(PosterLayout layout)
{
    switch (layout) {
    case PosterLayout::OneByTwo: return 2;
    case PosterLayout::TwoByTwo: return 4;
    case PosterLayout::ThreeByThree: return 9;
    case PosterLayout::FourByFour: return 16;
    default: return 0;
    }
}
// Sheets along each side of a square poster (2, 3, 4); 0 for no poster and for the 1 x 2 layout.
constexpr uint16_t posterTilesPerSide(PosterLayout layout)
{
    switch (layout) {
    case PosterLayout::TwoByTwo: return 2;
    case PosterLayout::ThreeByThree: return 3;
    case PosterLayout::FourByFour: return 4;
    default: return 0;
    }
}
constexpr bool isSquarePoster(PosterLayout layout) { return posterTilesPerSide(layout) != 0; }

// How the band end codes each plane, wCompressMode and the renderer's "CompressMode"; other values
// send the planes raw.
enum class CompressMode : uint16_t { Raw = 0, RowRle = 1, Jbig = 2 };

// Bits of "DebugOpt" (page information wDebugOpt, the renderer's configuration): page dumps and captures.
enum class DebugOpt : uint32_t {
    RgbDump = 0x01,         // BMP of the RGB band
    InkDump = 0x02,         // BMP files of the ink planes
    HalftoneDump = 0x04,    // BMP files of the halftoned planes
    RawK = 0x08,            // the K plane raw
    RawPlanes = 0x10,       // planes sent uncoded, and captured coded and uncoded
    Cmyk4Bit = 0x80,        // 4-bit CMYK capture
};
constexpr bool has(uint32_t debugOpt, DebugOpt bit) { return (debugOpt & static_cast<uint32_t>(bit)) != 0; }
constexpr uint32_t operator|(DebugOpt a, DebugOpt b) { return static_cast<uint32_t>(a) | static_cast<uint32_t>(b); }
constexpr uint32_t operator|(uint32_t a, DebugOpt b) { return a | static_cast<uint32_t>(b); }

// Block descriptor GDIMETABLOCKDESC: where a block sits in the driver and how many bytes it holds.
struct GDIMETABLOCKDESC {
    static constexpr size_t size = 20;
    using qwAddress = Field<uint64_t, 0, "qwAddress">;  // a value of the driver's process, no meaning here
    using dwTotal = Field<uint32_t, 8, "dwTotal">;      // as sent: the block's bytes (in the driver: capacity)
    using dwChained = Field<uint32_t, 12, "dwChained">; // bytes in chained pieces beyond the first buffer
    using dwUsed = Field<uint32_t, 16, "dwUsed">;       // as sent: the block's bytes (in the driver: used)
    using fields = ps::FieldList<qwAddress, dwTotal, dwChained, dwUsed>;
};

// The colour words at page information +112 that the renderer compares to decide on a new colour set-up.
struct PAGECOLORSETTINGS {
    static constexpr size_t size = 8;
    using wColorAdjustMode = Field<uint16_t, 0, "wColorAdjustMode">;  // 1 adjust, 2 keep, other plain (sent as 1)
    using wReserved2 = Field<uint16_t, 2, "wReserved2">;              // constant 1
    using wReserved4 = Field<uint16_t, 4, "wReserved4">;              // constant 6
    using wReserved6 = Field<uint16_t, 6, "wReserved6">;              // constant 0
    using fields = ps::FieldList<wColorAdjustMode, wReserved2, wReserved4, wReserved6>;
};

// Page information GDIMETAPAGEINFO (224 bytes); the descriptors are in its own order, not stream order.
struct GDIMETAPAGEINFO {
    static constexpr size_t size = 224;
    using wPageInfoSize = Field<uint16_t, 0, "wPageInfoSize">;
    using wBandCount = Field<uint16_t, 2, "wBandCount">;
    using descMetaCommand = SubRecord<GDIMETABLOCKDESC, 4, "descMetaCommand">;
    using descColorRop = SubRecord<GDIMETABLOCKDESC, 24, "descColorRop">;
    using descBitBlt = SubRecord<GDIMETABLOCKDESC, 44, "descBitBlt">;
    using descGraph = SubRecord<GDIMETABLOCKDESC, 64, "descGraph">;
    using descFont = SubRecord<GDIMETABLOCKDESC, 84, "descFont">;
    using dwReserved104 = Field<uint32_t, 104, "dwReserved104">;   // constant 1
    using wBitsMode = Field<uint16_t, 108, "wBitsMode">;           // low 15 bits 1, 2 or 4; bit 15 a flag
    using bitPerColor = Field<uint16_t, 110, "bitPerColor">;
    using colorSettings = SubRecord<PAGECOLORSETTINGS, 112, "colorSettings">;
    // Sent as 50 each; the renderer reads them as adjustments, 50 neutral.
    using wBrightness = Field<uint16_t, 120, "wBrightness">;
    using wContrast = Field<uint16_t, 122, "wContrast">;
    using wSaturation = Field<uint16_t, 124, "wSaturation">;
    using wLevels = ArrayField<uint16_t, 126, 3, "wLevels">;      // channel levels of curves 0, 1, 2
    using wReserved132 = Field<uint16_t, 132, "wReserved132">;    // constant 50
    using wReserved134 = Field<uint16_t, 134, "wReserved134">;    // constant 4
    using wDither = Field<uint16_t, 136, "wDither">;              // dither type, sent as 4
    using wPaperCode = Field<uint16_t, 138, "wPaperCode">;
    using wPaperWidthPx = Field<uint16_t, 140, "wPaperWidthPx">;
    using wPaperHeightPx = Field<uint16_t, 142, "wPaperHeightPx">;
    using wLeftMargin = Field<uint16_t, 144, "wLeftMargin">;
    using wTopMargin = Field<uint16_t, 146, "wTopMargin">;
    using wTray = Field<uint16_t, 148, "wTray">;                  // bits 0..3 tray class, above a private word
    using wOrientation = Field<uint16_t, 150, "wOrientation">;
    using wPartnerBitPerColor = Field<uint16_t, 152, "wPartnerBitPerColor">;  // booklet partner's bitPerColor
    using wResDivX = Field<uint16_t, 154, "wResDivX">;
    using wResDivY = Field<uint16_t, 156, "wResDivY">;
    using wPrintMode = Field<uint16_t, 158, "wPrintMode">;
    using wMediaCode = Field<uint16_t, 160, "wMediaCode">;
    using reserved162 = Reserved<162, 4>;
    using wDebugOpt = Field<uint16_t, 166, "wDebugOpt">;
    using reserved168 = Reserved<168, 4>;
    using hEngineDevice = Field<uint64_t, 172, "hEngineDevice">;  // a value of the driver's process
    using dwDrawnSize = Field<uint32_t, 180, "dwDrawnSize">;      // width << 16 | height
    using dwDrawnOrigin = Field<uint32_t, 184, "dwDrawnOrigin">;  // left << 16 | top
    using wPageWidth = Field<uint16_t, 188, "wPageWidth">;
    using wPageHeight = Field<uint16_t, 190, "wPageHeight">;
    using wLeftMargin2 = Field<uint16_t, 192, "wLeftMargin2">;    // wLeftMargin again
    using wLeftMargin3 = Field<uint16_t, 194, "wLeftMargin3">;    // wLeftMargin again
    using wTopMargin2 = Field<uint16_t, 196, "wTopMargin2">;      // wTopMargin again
    using wTopMargin3 = Field<uint16_t, 198, "wTopMargin3">;      // wTopMargin again
    using dwPageFlags = Field<uint32_t, 200, "dwPageFlags">;      // bit 0: an inserted blank page
    using dwFirstSheet = Field<uint32_t, 204, "dwFirstSheet">;
    using reserved208 = Reserved<208, 4>;
    using dwPaperWidthUm = Field<uint32_t, 212, "dwPaperWidthUm">;
    using dwPaperHeightUm = Field<uint32_t, 216, "dwPaperHeightUm">;
    using dwDocPattern = Field<uint32_t, 220, "dwDocPattern">;    // the page end found the page pattern

    using fields = ps::FieldList<wPageInfoSize, wBandCount, descMetaCommand, descColorRop, descBitBlt, descGraph,
                                 descFont, dwReserved104, wBitsMode, bitPerColor, colorSettings, wBrightness,
                                 wContrast, wSaturation, wLevels, wReserved132, wReserved134, wDither, wPaperCode,
                                 wPaperWidthPx, wPaperHeightPx, wLeftMargin, wTopMargin, wTray, wOrientation,
                                 wPartnerBitPerColor, wResDivX, wResDivY, wPrintMode, wMediaCode, reserved162,
                                 wDebugOpt, reserved168, hEngineDevice, dwDrawnSize, dwDrawnOrigin, wPageWidth,
                                 wPageHeight, wLeftMargin2, wLeftMargin3, wTopMargin2, wTopMargin3, dwPageFlags,
                                 dwFirstSheet, reserved208, dwPaperWidthUm, dwPaperHeightUm, dwDocPattern>;
};

// Page head GDIMETAPAGEHEAD (272 bytes): the five blocks follow it in stream order.
struct GDIMETAPAGEHEAD {
    static constexpr size_t size = 272;
    using dwHeadSize = Field<uint32_t, 0, "dwHeadSize">;
    using dwDataSize = Field<uint32_t, 4, "dwDataSize">;                  // total bytes of the five blocks
    using dwBlockSizes = ArrayField<uint32_t, 8, 5, "dwBlockSizes">;      // stream order
    using dwBlockOffsets = ArrayField<uint32_t, 28, 5, "dwBlockOffsets">; // from the end of the head
    using info = SubRecord<GDIMETAPAGEINFO, 48, "info">;
    using fields = ps::FieldList<dwHeadSize, dwDataSize, dwBlockSizes, dwBlockOffsets, info>;
};

// Job settings GDIMETAJOBINFO (3,474 bytes). The colour library's settings are a sub-record of it,
// read by the library through the same declaration (cms/records.h).
struct GDIMETAJOBINFO {
    static constexpr size_t size = 3474;
    using wJobInfoSize = Field<uint16_t, 0, "wJobInfoSize">;  // 3472; the receiver ignores the two low bits
    using szDriverName = TextField<2, 80, "szDriverName">;
    using reserved82 = Reserved<82, 432>;
    using szDocName = TextField<514, 82, "szDocName">;
    using reserved596 = Reserved<596, 174>;
    using szPortName = TextField<770, 80, "szPortName">;
    using reserved850 = Reserved<850, 176>;
    using wDuplex = Field<uint16_t, 1026, "wDuplex">;
    using wReserved1028 = Field<uint16_t, 1028, "wReserved1028">;  // constant 1
    using reserved1030 = Reserved<1030, 8>;
    using hPrinter = Field<uint64_t, 1038, "hPrinter">;            // a value of the driver's process
    using reserved1046 = Reserved<1046, 12>;
    using wReserved1058 = Field<uint16_t, 1058, "wReserved1058">;  // constant 12
    using wCopies = Field<uint16_t, 1060, "wCopies">;
    using wCompressMode = Field<uint16_t, 1062, "wCompressMode">;  // CompressMode
    using reserved1064 = Reserved<1064, 258>;
    using wJobStringSize = Field<uint16_t, 1322, "wJobStringSize">;
    using szJobString = TextField<1324, 256, "szJobString">;
    using hEngineDevice = Field<uint64_t, 1580, "hEngineDevice">;  // a value of the driver's process
    using wPrinterType = Field<uint16_t, 1588, "wPrinterType">;
    using wDocStyle = Field<uint16_t, 1590, "wDocStyle">;          // DocStyle in bits 0..3
    using wBookletBinding = Field<uint16_t, 1592, "wBookletBinding">;
    using wSheetOrientation = Field<uint16_t, 1594, "wSheetOrientation">;
    using dwPaperCode = Field<uint32_t, 1596, "dwPaperCode">;
    using reserved1600 = Reserved<1600, 2>;
    using wScale = Field<uint16_t, 1602, "wScale">;
    using dwReserved1604 = Field<uint32_t, 1604, "dwReserved1604">;  // constant 1, the paper code of A4
    using wCollate = Field<uint16_t, 1608, "wCollate">;
    using wFeedLongEdge = Field<uint16_t, 1610, "wFeedLongEdge">;
    using wFirstInsert = Field<uint16_t, 1612, "wFirstInsert">;
    using wLastInsert = Field<uint16_t, 1614, "wLastInsert">;
    using wPagesPerSheet = Field<uint16_t, 1616, "wPagesPerSheet">;
    using wPageBorder = Field<uint16_t, 1618, "wPageBorder">;
    using wPageOrder = Field<uint16_t, 1620, "wPageOrder">;
    using reserved1622 = Reserved<1622, 258>;
    using wszFirstInsertFile = WideTextField<1880, 128, "wszFirstInsertFile">;
    using reserved2008 = Reserved<2008, 128>;
    using wszLastInsertFile = WideTextField<2136, 128, "wszLastInsertFile">;
    using reserved2264 = Reserved<2264, 140>;
    using wLayoutCode = Field<uint16_t, 2404, "wLayoutCode">;      // PosterLayout
    using reserved2406 = Reserved<2406, 770>;
    using bRotate180 = Field<uint8_t, 3176, "bRotate180">;
    using bWatermarkFill = Field<uint8_t, 3177, "bWatermarkFill">;  // non-zero: watermarks solid, not dotted
    using reserved3178 = Reserved<3178, 2>;
    // Bytes 3180 to 3195 are sent as zero; the renderer reads curve selectors and toner limits there.
    using wCmsCurve = ArrayField<uint16_t, 3180, 3, "wCmsCurve">;  // mapped into the job's bCmsCurve
    using reserved3186 = Reserved<3186, 1>;
    using wTonerLimitPhoto = Field<uint16_t, 3187, "wTonerLimitPhoto">;
    using reserved3189 = Reserved<3189, 1>;
    using wTonerLimitGraph = Field<uint16_t, 3190, "wTonerLimitGraph">;
    using reserved3192 = Reserved<3192, 1>;
    using wTonerLimitText = Field<uint16_t, 3193, "wTonerLimitText">;
    using reserved3195 = Reserved<3195, 1>;
    using dwJobTime = Field<uint32_t, 3196, "dwJobTime">;
    using reserved3200 = Reserved<3200, 18>;
    using wCoverSource = Field<uint16_t, 3218, "wCoverSource">;
    using wCoverMedia = Field<uint16_t, 3220, "wCoverMedia">;
    using bCover = Field<uint8_t, 3222, "bCover">;
    using reserved3223 = Reserved<3223, 80>;
    using bBalance = ArrayField<uint8_t, 3303, 4, "bBalance">;
    using reserved3307 = Reserved<3307, 16>;
    using bColorAdjust = ArrayField<uint8_t, 3323, 3, "bColorAdjust">;  // sent as 100 each, neutral
    using reserved3326 = Reserved<3326, 1>;
    using bTonerSaving = Field<uint8_t, 3327, "bTonerSaving">;
    using bThickness = Field<uint8_t, 3328, "bThickness">;
    using cmsSrc = SubRecord<cms::CMSSrc, 3329, "CMSSrc">;                 // filled by the renderer
    using cmsSettings = SubRecord<cms::CMSSettings, 3372, "CMSSettings">;  // filled by the driver
    // The driver's tone-curve address (pToneCurve); the renderer puts its calibration curves here.
    using cmsCalibrations = SubRecord<cms::CMSCalibrations, 3402, "CMSCalibrations">;
    using reserved3410 = Reserved<3410, 4>;
    using cmsDst = SubRecord<cms::CMSDst, 3414, "CMSDst">;                 // filled by the renderer
    using dwDuplexPublic = Field<uint32_t, 3450, "dwDuplexPublic">;
    using wRedEnhance = Field<uint16_t, 3454, "wRedEnhance">;
    using dwRedTarget = Field<uint32_t, 3456, "dwRedTarget">;
    using dwRedValue2 = Field<uint32_t, 3460, "dwRedValue2">;
    using dwRedValue3 = Field<uint32_t, 3464, "dwRedValue3">;
    using reserved3468 = Reserved<3468, 4>;
    using wBookletRotate = Field<uint16_t, 3472, "wBookletRotate">;

    // The colour settings' fields as the job record's own, for readers of the whole record.
    using wPaperCode = ps::In<cmsSettings, cms::CMSSettings::wPaperCode>;
    using bPrintMode = ps::In<cmsSettings, cms::CMSSettings::bPrintMode>;
    using bMonochrome = ps::In<cmsSettings, cms::CMSSettings::bMonochrome>;
    using bCMSBitMode = ps::In<cmsSettings, cms::CMSSettings::bCMSBitMode>;
    using pToneCurve = ps::In<cmsCalibrations, cms::CMSCalibrations::HalfToneCurve>;

    using fields = ps::FieldList<
        wJobInfoSize, szDriverName, reserved82, szDocName, reserved596, szPortName, reserved850, wDuplex,
        wReserved1028, reserved1030, hPrinter, reserved1046, wReserved1058, wCopies, wCompressMode, reserved1064,
        wJobStringSize, szJobString, hEngineDevice, wPrinterType, wDocStyle, wBookletBinding, wSheetOrientation,
        dwPaperCode, reserved1600, wScale, dwReserved1604, wCollate, wFeedLongEdge, wFirstInsert, wLastInsert,
        wPagesPerSheet, wPageBorder, wPageOrder, reserved1622, wszFirstInsertFile, reserved2008, wszLastInsertFile,
        reserved2264, wLayoutCode, reserved2406, bRotate180, bWatermarkFill, reserved3178, wCmsCurve, reserved3186,
        wTonerLimitPhoto, reserved3189, wTonerLimitGraph, reserved3192, wTonerLimitText, reserved3195, dwJobTime,
        reserved3200, wCoverSource, wCoverMedia, bCover, reserved3223, bBalance, reserved3307, bColorAdjust,
        reserved3326, bTonerSaving, bThickness, cmsSrc, cmsSettings, cmsCalibrations, reserved3410, cmsDst,
        dwDuplexPublic, wRedEnhance, dwRedTarget, dwRedValue2, dwRedValue3, reserved3468, wBookletRotate>;
};

// Job record GDIMETAJOBHEAD: the tag "GDIC", its size, then the job settings.
struct GDIMETAJOBHEAD {
    static constexpr size_t size = 3482;
    using dwTag = Field<uint32_t, 0, "dwTag">;    // kJobMagic
    using dwSize = Field<uint32_t, 4, "dwSize">;  // 3482
    using info = SubRecord<GDIMETAJOBINFO, 8, "info">;
    using fields = ps::FieldList<dwTag, dwSize, info>;
};

static_assert(GDIMETABLOCKDESC::fields::tiles(GDIMETABLOCKDESC::size));
static_assert(PAGECOLORSETTINGS::fields::tiles(PAGECOLORSETTINGS::size));
static_assert(GDIMETAPAGEINFO::fields::tiles(GDIMETAPAGEINFO::size));
static_assert(GDIMETAPAGEHEAD::fields::tiles(GDIMETAPAGEHEAD::size));
static_assert(GDIMETAJOBINFO::fields::tiles(GDIMETAJOBINFO::size));
static_assert(GDIMETAJOBHEAD::fields::tiles(GDIMETAJOBHEAD::size));
static_assert(GDIMETAJOBINFO::wDocStyle::offset == 1590 && GDIMETAJOBINFO::wLayoutCode::offset == 2404 &&
              GDIMETAJOBINFO::cmsSettings::offset == 3372 && GDIMETAJOBINFO::wPaperCode::offset == 3380 &&
              ps::In<GDIMETAJOBINFO::cmsSettings, cms::CMSSettings::bRGBBright>::offset == 3397 && GDIMETAJOBINFO::wBookletRotate::offset == 3472);
static_assert(GDIMETAPAGEINFO::wBitsMode::offset == 108 && GDIMETAPAGEINFO::wTray::offset == 148 &&
              GDIMETAPAGEINFO::wDebugOpt::offset == 166 && GDIMETAPAGEINFO::dwDocPattern::offset == 220);

// Short names for the records, as the renderer and the driver use them.
using JobHead = GDIMETAJOBHEAD;
using JobInfo = GDIMETAJOBINFO;
using PageHead = GDIMETAPAGEHEAD;
using PageInfo = GDIMETAPAGEINFO;
using BlockDesc = GDIMETABLOCKDESC;

inline constexpr size_t kJobHeadSize = JobHead::size;
inline constexpr size_t kJobInfoSize = JobInfo::size;
inline constexpr size_t kJobInfoSizeWord = 3472;  // value of wJobInfoSize (two low bits ignored)
inline constexpr size_t kPageHeadSize = PageHead::size;
inline constexpr size_t kPageInfoSize = PageInfo::size;
inline constexpr size_t kPageInfoOffsetInHead = PageHead::info::offset;
inline constexpr size_t kBlockDescSize = BlockDesc::size;

// The five data blocks in stream order, and the tags that open them (17 bytes, NUL included).
enum class Block { MetaCommand = 0, BitBlt = 1, Graph = 2, ColorRop = 3, Font = 4 };
inline constexpr int kBlockCount = 5;
inline constexpr size_t kTagSize = 17;
inline constexpr std::array<std::string_view, kBlockCount> kBlockTags = {
    std::string_view("Meta Command  \r\n\0", 17), std::string_view("BitBlt Data   \r\n\0", 17),
    std::string_view("Graph Data    \r\n\0", 17), std::string_view("ColorRop Data \r\n\0", 17),
    std::string_view("Font Data     \r\n\0", 17)};

// Descriptor offsets in the page information, for the blocks in stream order.
inline constexpr std::array<size_t, kBlockCount> kDescriptorAt = {
    PageInfo::descMetaCommand::offset, PageInfo::descBitBlt::offset, PageInfo::descGraph::offset,
    PageInfo::descColorRop::offset, PageInfo::descFont::offset};

// The page information's words that the driver sends as constants: neutral colour adjustments, the
// colour set-up words and the dither type.
inline void writeSentConstants(uint8_t* pageInfo)
{
    using PI = PageInfo;
    using CS = PAGECOLORSETTINGS;
    PI::dwReserved104::write(pageInfo, 1);
    uint8_t* colour = PI::colorSettings::at(pageInfo);
    CS::wColorAdjustMode::write(colour, 1);
    CS::wReserved2::write(colour, 1);
    CS::wReserved4::write(colour, 6);
    CS::wReserved6::write(colour, 0);
    PI::wBrightness::write(pageInfo, 50);
    PI::wContrast::write(pageInfo, 50);
    PI::wSaturation::write(pageInfo, 50);
    for (size_t i = 0; i < PI::wLevels::count; ++i) PI::wLevels::write(pageInfo, i, 50);
    PI::wReserved132::write(pageInfo, 50);
    PI::wReserved134::write(pageInfo, 4);
    PI::wDither::write(pageInfo, 4);
}

// Meta Command block: tag, band index head {0x20, band count}, 16-byte entries, commands, "WSMF".
inline constexpr uint8_t kBandIndexMark = 0x20;
inline constexpr size_t kBandIndexEntrySize = 16;
inline constexpr size_t kMaxBands = 200;
inline constexpr std::string_view kPageEndMark = "WSMF";
namespace bandindex {
inline constexpr size_t dwCombines = 0;
inline constexpr size_t dwCommands = 4;
inline constexpr size_t dwBytes = 8;
inline constexpr size_t dwCost = 12;
}  // namespace bandindex

// MCMD_RECORD opcodes (8-byte commands); any opcode 0x80..0xFF is a glyph (MCMD_OP_TEXT).
inline constexpr size_t kCommandSize = 8;
enum : uint8_t {
    MCMD_OP_COLOR_ROP = 0x11,
    MCMD_OP_BITBLT = 0x22,
    MCMD_OP_PIXEL = 0x33,
    MCMD_OP_SCANLINE0 = 0x44,
    MCMD_OP_SCANLINE1 = 0x55,
    MCMD_OP_VERTLINE = 0x66,
    MCMD_OP_RECTANGLE = 0x77,
    MCMD_OP_BANDEND = 0x7F,
    MCMD_OP_TEXT = 0x80,
};

// BITBLT_RECORD: one bitmap entry of the BitBlt Data block, a 44-byte head followed by its rows.
// Where the renderer's reading has its own word for a field, that word stands in the comment.
struct BITBLT_RECORD {
    static constexpr size_t size = 44;
    using wX = Field<uint16_t, 0, "wX">;                     // device column of the first pixel
    using wY = Field<uint16_t, 2, "wY">;                     // first line within the band
    using wWidth = Field<uint16_t, 4, "wWidth">;             // destination pixels
    using wHeight = Field<uint16_t, 6, "wHeight">;           // destination lines in this band (rows)
    using wUnits = Field<uint16_t, 8, "wUnits">;             // source units per stored row, kind 5: bits (source width)
    using wRows = Field<uint16_t, 10, "wRows">;              // stored rows (source rows)
    using dwColorOne = Field<uint32_t, 12, "dwColorOne">;    // two-colour entries: colour of 1-bits (colour A)
    using dwColorZero = Field<uint32_t, 16, "dwColorZero">;  // two-colour entries: colour of 0-bits (colour B)
    using fScaleX = Field<float, 20, "fScaleX">;             // source units per destination pixel (step)
    using fScaleY = Field<float, 24, "fScaleY">;             // source rows per destination line (step)
    using fStartX = Field<float, 28, "fStartX">;             // fraction where the first pixel samples
    using fStartY = Field<float, 32, "fStartY">;
    using wKindWord = Field<uint16_t, 36, "wKindWord">;      // 2 two-colour, 4 colour rows
    using wColorFlag = Field<uint16_t, 38, "wColorFlag">;
    using dwDataSize = Field<uint32_t, 40, "dwDataSize">;
    using fields = ps::FieldList<wX, wY, wWidth, wHeight, wUnits, wRows, dwColorOne, dwColorZero, fScaleX, fScaleY,
                                 fStartX, fStartY, wKindWord, wColorFlag, dwDataSize>;
};
static_assert(BITBLT_RECORD::fields::tiles(BITBLT_RECORD::size));
using BitBltRecord = BITBLT_RECORD;
inline constexpr size_t kBitBltHeadSize = BitBltRecord::size;  // the entry's rows follow the head
// Entry kinds, in byte 1 of MCMD_OP_BITBLT.
enum : uint8_t {
    BITBLT_KIND_MONO = 1,       // 1-bit rows padded to even bytes, colours 0x00RRGGBB
    BITBLT_KIND_RGB = 4,        // blue, green, red pixels
    BITBLT_KIND_MONO_BYTES = 5, // whole source bytes, colours 0x00BBGGRR
};

// MCMD_RECORD fields by opcode (little-endian; byte 0 is the opcode).
namespace mcmd {
inline constexpr size_t bOpcode = 0;
// PIXEL and SCANLINE0: first line, data length, Graph Data offset.
inline constexpr size_t bLine = 1;
inline constexpr size_t wDataLength = 2;
inline constexpr size_t dwDataOffset = 4;
// SCANLINE1: spans per line - 1 and lines - 1 (first line and offset as above).
inline constexpr size_t bSpansMinus1 = 2;
inline constexpr size_t bLinesMinus1 = 3;
// RECTANGLE: byte 1 unused, first line, lines - 1, left column, width.
inline constexpr size_t bRectLine = 2;
inline constexpr size_t bRectLinesMinus1 = 3;
inline constexpr size_t wRectX = 4;
inline constexpr size_t wRectWidth = 6;
// TEXT: the Font Data offset in bytes 0-3 (low 7 bits of byte 0 highest), page line, band column.
inline constexpr size_t wTextPageLine = 4;
inline constexpr size_t wTextX = 6;
// COLOR_ROP: ternary raster code, flags (bit 0 watermark), brush background mode, colour word.
inline constexpr size_t bRop3 = 1;
inline constexpr size_t bFlags = 2;
inline constexpr size_t bBackgroundMode = 3;
inline constexpr size_t dwColor = 4;
inline constexpr uint8_t kFlagWatermark = 0x01;
// BITBLT: bytes 2-3 the driver's own; the BitBlt Data offset.
inline constexpr size_t dwBlitOffset = 4;
static_assert(wRectWidth + 2 == kCommandSize && dwColor + 4 == kCommandSize && wTextX + 2 == kCommandSize);
}  // namespace mcmd

// The Font Data offset of a TEXT command.
inline uint32_t textOffset(const uint8_t* command)
{
    return (uint32_t(command[0] & 0x7F) << 24) | (uint32_t(command[3]) << 16) | (uint32_t(command[2]) << 8) |
           command[1];
}
inline void setTextOffset(uint8_t* command, uint32_t offset)
{
    command[0] = static_cast<uint8_t>(0x80 | ((offset >> 24) & 0x7F));
    command[1] = static_cast<uint8_t>(offset);
    command[2] = static_cast<uint8_t>(offset >> 8);
    command[3] = static_cast<uint8_t>(offset >> 16);
}

// Colour words: a solid colour (low byte red, then green, blue) or, from 0x2000000 to 0x9FFFFFF, a
// brush whose number (from 1) is in the low 24 bits.
inline constexpr uint32_t kBrushWordFirst = 0x2000000;
inline constexpr uint32_t kBrushWordLast = 0x9FFFFFF;
inline constexpr bool isBrushWord(uint32_t word) { return word >= kBrushWordFirst && word <= kBrushWordLast; }

// GLYPH_RECORD in the Font Data block: driver bookkeeping, width, height, the bitmap length (24
// bits: u16 then a high byte), then rows of ceil(width / 8) bytes, most significant bit leftmost.
namespace glyph {
inline constexpr size_t wWidth = 10;
inline constexpr size_t wHeight = 12;
inline constexpr size_t wLengthLow = 14;
inline constexpr size_t bLengthHigh = 16;
inline constexpr size_t kHeadSize = 17;
static_assert(bLengthHigh + 1 == kHeadSize);
}  // namespace glyph
inline uint32_t glyphBitmapLength(const uint8_t* record)
{
    return (uint32_t(record[glyph::bLengthHigh]) << 16) | u16At(record, glyph::wLengthLow);
}

// BRUSH_ENTRY in the ColorRop Data block, one after another from brush 1: foreground, background,
// width, height, row bytes, kind (1 = monochrome bitmap), then height x row bytes of bitmap.
namespace brush {
inline constexpr size_t dwForeground = 0;
inline constexpr size_t dwBackground = 4;
inline constexpr size_t wWidth = 8;
inline constexpr size_t wHeight = 10;
inline constexpr size_t wRowBytes = 12;
inline constexpr size_t bKind = 14;
inline constexpr size_t kHeadSize = 15;
inline constexpr uint8_t kKindMonochrome = 1;
static_assert(bKind + 1 == kHeadSize);
}  // namespace brush

// BANDBlockData: the 600-slot ring the driver allocates and the renderer fills. Both libraries run
// in one process, so this is an in-memory layout (pointers included), pinned to its 9,608 bytes.
// dwFlag is the hand-over word: the data and size are complete before the flag is stored (release),
// and a reader that sees a non-zero flag sees them (acquire).
inline constexpr int kBandSlots = 600;
enum : uint32_t {
    BLOCK_FREE = 0,
    BLOCK_JOB_HEADER = 1,
    BLOCK_PAGE_HEADER = 2,
    BLOCK_BAND = 10,
    BLOCK_LAST_BAND = 11,
    BLOCK_SAVED = 0x40000000u,    // bit 30: saved for the later collated copies (renderer)
    BLOCK_WRITTEN = 0x80000000u,  // bit 31: written to the spooler (driver)
};

struct BandBlock {
    std::atomic<uint32_t> dwFlag;
    uint32_t dwSize;
    uint8_t* pData;
};

struct BANDBlockData {
    uint32_t reserved;
    std::atomic<uint32_t> dwFillPos;
    BandBlock BANDBlockData[kBandSlots];
};

static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free);
static_assert(sizeof(BandBlock) == 16);
static_assert(offsetof(BANDBlockData, dwFillPos) == 4);
static_assert(offsetof(BANDBlockData, BANDBlockData) == 8);
static_assert(sizeof(BANDBlockData) == 9608);

}  // namespace meta
