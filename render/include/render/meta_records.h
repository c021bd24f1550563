// The job and page messages the graphics driver hands to the renderer, and the band-block table
// through which the renderer hands the printer stream back. Packed little-endian message formats:
// fields are named by their byte offsets and read with the endian helpers, never by struct casts.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/endian.h"

namespace meta {

// "GDIC", "GDIJ" and the page-message head, as the u32 the renderer reads at offset 0.
inline constexpr uint32_t kJobMagic = 0x43494447;    // "GDIC"
inline constexpr uint32_t kJobEndMagic = 0x4A494447; // "GDIJ"

// Field access over message bytes.
inline uint16_t u16At(const uint8_t* base, size_t offset) { return ps::le16(base + offset); }
inline uint32_t u32At(const uint8_t* base, size_t offset) { return ps::le32(base + offset); }
inline void setU16(uint8_t* base, size_t offset, uint16_t v) { ps::put_le16(base + offset, v); }
inline void setU32(uint8_t* base, size_t offset, uint32_t v) { ps::put_le32(base + offset, v); }

// Job record GDIMETAJOBHEAD: tag, size, then the job settings GDIMETAJOBINFO.
inline constexpr size_t kJobHeadSize = 3482;
inline constexpr size_t kJobInfoSize = 3474;
inline constexpr size_t kJobInfoSizeWord = 3472;  // value of wJobInfoSize (two low bits ignored)

// GDIMETAJOBINFO field offsets.
namespace job {
inline constexpr size_t wJobInfoSize = 0;
inline constexpr size_t szDriverName = 2;      // char[80]
inline constexpr size_t szDocName = 514;       // char[82]
inline constexpr size_t szPortName = 770;      // char[80]
inline constexpr size_t wDuplex = 1026;
inline constexpr size_t hPrinter = 1038;       // u64
inline constexpr size_t wCopies = 1060;
inline constexpr size_t wCompressMode = 1062;
inline constexpr size_t wJobStringSize = 1322;
inline constexpr size_t szJobString = 1324;    // char[256]
inline constexpr size_t hEngineDevice = 1580;  // u64
inline constexpr size_t wPrinterType = 1588;
inline constexpr size_t wDocStyle = 1590;
inline constexpr size_t wBookletBinding = 1592;
inline constexpr size_t wSheetOrientation = 1594;
inline constexpr size_t dwPaperCode = 1596;
inline constexpr size_t wScale = 1602;
inline constexpr size_t wCollate = 1608;
inline constexpr size_t wFeedLongEdge = 1610;
inline constexpr size_t wFirstInsert = 1612;
inline constexpr size_t wLastInsert = 1614;
inline constexpr size_t wPagesPerSheet = 1616;
inline constexpr size_t wPageBorder = 1618;
inline constexpr size_t wPageOrder = 1620;
inline constexpr size_t wszFirstInsertFile = 1880;
inline constexpr size_t wszLastInsertFile = 2136;
inline constexpr size_t wLayoutCode = 2404;
inline constexpr size_t bRotate180 = 3176;
inline constexpr size_t bWatermarkFill = 3177;    // non-zero: watermarks solid instead of a dot grid
inline constexpr size_t bCmsCurve = 3180;         // three u16 selectors at 3180, 3182, 3184 (sent as 0)
inline constexpr size_t wTonerLimitPhoto = 3187;  // u16, unaligned (sent as 0)
inline constexpr size_t wTonerLimitGraph = 3190;
inline constexpr size_t wTonerLimitText = 3193;
inline constexpr size_t dwJobTime = 3196;
inline constexpr size_t wCoverSource = 3218;
inline constexpr size_t wCoverMedia = 3220;
inline constexpr size_t bCover = 3222;
inline constexpr size_t bBalance = 3303;
inline constexpr size_t bColorAdjust = 3323;      // three bytes, 100 = neutral
inline constexpr size_t bTonerSaving = 3327;
inline constexpr size_t bThickness = 3328;
inline constexpr size_t wPaperCode = 3380;
inline constexpr size_t bPrintMode = 3382;
inline constexpr size_t bMonochrome = 3383;
inline constexpr size_t bCMSBitMode = 3384;
inline constexpr size_t bMargins = 3388;
inline constexpr size_t bTraceText = 3389;
inline constexpr size_t bBalance2 = 3391;
inline constexpr size_t bRGBContrast = 3395;
inline constexpr size_t bRGBSaturation = 3396;
inline constexpr size_t bRGBBright = 3397;
inline constexpr size_t pToneCurve = 3402;        // u64 address inside the driver's process
inline constexpr size_t dwDuplexPublic = 3450;
inline constexpr size_t wRedEnhance = 3454;
inline constexpr size_t dwRedTarget = 3456;
inline constexpr size_t dwRedValue2 = 3460;
inline constexpr size_t dwRedValue3 = 3464;
inline constexpr size_t wBookletRotate = 3472;
}  // namespace job

// Page message: GDIMETAPAGEHEAD (272 bytes, the page information at 48) followed by five blocks.
inline constexpr size_t kPageHeadSize = 272;
inline constexpr size_t kPageInfoSize = 224;
inline constexpr size_t kPageInfoOffsetInHead = 48;
namespace head {
inline constexpr size_t dwHeadSize = 0;
inline constexpr size_t dwDataSize = 4;     // total bytes of the five blocks
inline constexpr size_t dwBlockSizes = 8;   // 5 x u32, stream order
inline constexpr size_t dwBlockOffsets = 28;  // 5 x u32, from the end of the head
}  // namespace head

// The five data blocks in stream order, and the tags that open them (17 bytes, NUL included).
enum class Block { MetaCommand = 0, BitBlt = 1, Graph = 2, ColorRop = 3, Font = 4 };
inline constexpr int kBlockCount = 5;
inline constexpr size_t kTagSize = 17;
inline constexpr std::array<std::string_view, kBlockCount> kBlockTags = {
    std::string_view("Meta Command  \r\n\0", 17), std::string_view("BitBlt Data   \r\n\0", 17),
    std::string_view("Graph Data    \r\n\0", 17), std::string_view("ColorRop Data \r\n\0", 17),
    std::string_view("Font Data     \r\n\0", 17)};

// GDIMETAPAGEINFO field offsets (the descriptors are in the page information's own order).
namespace page {
inline constexpr size_t wPageInfoSize = 0;
inline constexpr size_t wBandCount = 2;
inline constexpr size_t descMetaCommand = 4;
inline constexpr size_t descColorRop = 24;
inline constexpr size_t descBitBlt = 44;
inline constexpr size_t descGraph = 64;
inline constexpr size_t descFont = 84;
inline constexpr size_t wBitsMode = 108;
inline constexpr size_t bitPerColor = 110;
inline constexpr size_t bColorSettings = 112;  // eight bytes compared for the colour set-up
inline constexpr size_t wAdjust = 120;         // words at 120, 122, 124 (saturation), 126, 128, 130
inline constexpr size_t wSaturation = 124;
inline constexpr size_t wDither = 136;
inline constexpr size_t wPaperCode = 138;
inline constexpr size_t wPaperWidthPx = 140;
inline constexpr size_t wPaperHeightPx = 142;
inline constexpr size_t wLeftMargin = 144;
inline constexpr size_t wTopMargin = 146;
inline constexpr size_t wTray = 148;
inline constexpr size_t wOrientation = 150;
inline constexpr size_t wPartnerBitPerColor = 152;
inline constexpr size_t wResDivX = 154;
inline constexpr size_t wResDivY = 156;
inline constexpr size_t wPrintMode = 158;
inline constexpr size_t wMediaCode = 160;
inline constexpr size_t wDebugOpt = 166;
inline constexpr size_t hEngineDevice = 172;
inline constexpr size_t dwDrawnSize = 180;     // width << 16 | height
inline constexpr size_t dwDrawnOrigin = 184;   // left << 16 | top
inline constexpr size_t wPageWidth = 188;
inline constexpr size_t wPageHeight = 190;
inline constexpr size_t wLeftMargin2 = 192;
inline constexpr size_t wLeftMargin3 = 194;
inline constexpr size_t wTopMargin2 = 196;
inline constexpr size_t wTopMargin3 = 198;
inline constexpr size_t dwPageFlags = 200;
inline constexpr size_t dwFirstSheet = 204;
inline constexpr size_t dwPaperWidthUm = 212;
inline constexpr size_t dwPaperHeightUm = 216;
inline constexpr size_t dwDocPattern = 220;
}  // namespace page

// GDIMETABLOCKDESC (20 bytes): address in the driver, total, chained bytes, used/total.
inline constexpr size_t kBlockDescSize = 20;
namespace desc {
inline constexpr size_t qwAddress = 0;
inline constexpr size_t dwTotal = 8;
inline constexpr size_t dwChained = 12;
inline constexpr size_t dwUsed = 16;
}  // namespace desc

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

// BITBLT_RECORD: one bitmap entry of the BitBlt Data block, a 44-byte header followed by its rows.
inline constexpr size_t kBitBltHeadSize = 44;
namespace bitblt {
inline constexpr size_t wX = 0;             // device column of the first pixel
inline constexpr size_t wY = 2;             // first line within the band
inline constexpr size_t wWidth = 4;         // destination pixels
inline constexpr size_t wHeight = 6;        // destination lines in this band
inline constexpr size_t wUnits = 8;         // source units per stored row (kind 5: bits)
inline constexpr size_t wRows = 10;         // stored rows
inline constexpr size_t dwColorOne = 12;    // two-colour entries: colour of 1-bits
inline constexpr size_t dwColorZero = 16;   // two-colour entries: colour of 0-bits
inline constexpr size_t fScaleX = 20;       // f32 source units per destination pixel
inline constexpr size_t fScaleY = 24;       // f32 source rows per destination line
inline constexpr size_t fStartX = 28;       // f32 fraction where the first pixel samples
inline constexpr size_t fStartY = 32;
inline constexpr size_t wKindWord = 36;     // 2 two-colour, 4 colour rows
inline constexpr size_t wColorFlag = 38;
inline constexpr size_t dwDataSize = 40;
}  // namespace bitblt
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
