// Job records and page messages built from the shared record definitions.
#include "page_builder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/endian.h"
#include "render/meta_records.h"

namespace pagebuilder {
namespace {

// Assembles in memory the job record and page messages that feed the renderer. A DisplayList
// collects 8-byte commands per band, while their bulk data goes into separate blocks that the
// commands refer to by offset. blocks() joins the band index, the commands and the end marks into
// the first block and returns it with the four data blocks. The buildPage overload that takes a
// list puts the head, sizes and offsets in front of them; the overload for plain options first
// turns its rectangles into such a list.
void appendCommand(std::vector<uint8_t>& out, const uint8_t (&cmd)[8]) { out.insert(out.end(), cmd, cmd + 8); }

}  // namespace

std::vector<uint8_t> buildJobRecord(const JobOptions& o)
{
    using JI = meta::JobInfo;
    // Zero fill gives each field not written below the value 0, and leaves zeros after a shortened
    // name.
    std::vector<uint8_t> job(meta::kJobHeadSize, 0);
    meta::JobHead::dwTag::write(job.data(), meta::kJobMagic);
    meta::JobHead::dwSize::write(job.data(), meta::kJobHeadSize);
    uint8_t* info = meta::JobHead::info::at(job.data());
    JI::wJobInfoSize::write(info, meta::kJobInfoSizeWord);
    // Longer names are cut silently, the driver name at 79 bytes and the document name at 81.
    JI::szDriverName::write(info, o.driverName.data(), std::min<size_t>(o.driverName.size(), 79));
    JI::szDocName::write(info, o.docName.data(), std::min<size_t>(o.docName.size(), 81));
    JI::wCopies::write(info, o.copies);
    JI::wCompressMode::write(info, static_cast<uint16_t>(meta::CompressMode::Jbig));
    JI::wDocStyle::write(info, meta::docStyleWord(static_cast<meta::DocStyle>(o.duplexStyle)));
    JI::wSheetOrientation::write(info, o.sheetOrientation);
    JI::dwPaperCode::write(info, 1);
    // Collation is set only when there is more than one copy, whatever the option says.
    JI::wCollate::write(info, o.collate && o.copies > 1 ? 1 : 0);
    JI::wPagesPerSheet::write(info, 1);
    JI::wLayoutCode::write(info, o.layoutCode);
    for (size_t i = 0; i < JI::bColorAdjust::count; ++i) JI::bColorAdjust::write(info, i, 100);
    JI::bThickness::write(info, 7);
    JI::wPaperCode::write(info, 1);
    JI::bMonochrome::write(info, o.monochrome ? 1 : 0);
    JI::bCMSBitMode::write(info, o.cmsBitMode);
    JI::dwDuplexPublic::write(info, o.duplexPublic);
    return job;
}

// The band count is rounded up so a short last band is kept: 7016 lines in bands of 256 give 28
// bands, the last with 104 lines. bandHeight must not be 0. ropFlags_ takes its size from
// commands_, so commands_ has to stay declared before it.
DisplayList::DisplayList(uint16_t pageHeight, uint16_t bandHeight)
    : commands_((pageHeight + bandHeight - 1) / bandHeight), ropFlags_(commands_.size(), 0)
{
    // Each data block starts with its tag, so the block size before an append is already the
    // tag-inclusive offset that a command needs.
    graph_.assign(meta::kBlockTags[2].begin(), meta::kBlockTags[2].end());
    colorRop_.assign(meta::kBlockTags[3].begin(), meta::kBlockTags[3].end());
    font_.assign(meta::kBlockTags[4].begin(), meta::kBlockTags[4].end());
    bitblt_.assign(meta::kBlockTags[1].begin(), meta::kBlockTags[1].end());
}

// Commands keep the order of the calls within their band. A band number outside the page throws
// std::out_of_range.
void DisplayList::command(uint32_t band, const std::array<uint8_t, 8>& bytes)
{
    commands_.at(band).insert(commands_.at(band).end(), bytes.begin(), bytes.end());
}

void DisplayList::colorRop(uint32_t band, uint8_t rop3, uint32_t color, uint8_t flags, uint8_t backgroundMode)
{
    std::array<uint8_t, 8> c{meta::MCMD_OP_COLOR_ROP, rop3, flags, backgroundMode};
    ps::put_le32(c.data() + meta::mcmd::dwColor, color);
    command(band, c);
}

// Both y and lines - 1 are single bytes, so a rectangle lies within one band of at most 256 lines
// and lines runs from 1 to 256. A taller shape has to be split by the caller, as buildPage does.
void DisplayList::rectangle(uint32_t band, uint16_t x, uint8_t y, uint16_t width, uint16_t lines)
{
    std::array<uint8_t, 8> c{meta::MCMD_OP_RECTANGLE, 0, y, static_cast<uint8_t>(lines - 1)};
    ps::put_le16(c.data() + meta::mcmd::wRectX, x);
    ps::put_le16(c.data() + meta::mcmd::wRectWidth, width);
    command(band, c);
}

// The data length has 16 bits, so a chain may hold at most 65,535 bytes; spanRun has the same
// limit.
void DisplayList::pixels(uint32_t band, uint8_t y, const std::vector<uint8_t>& chain)
{
    std::array<uint8_t, 8> c{meta::MCMD_OP_PIXEL, y};
    ps::put_le16(c.data() + meta::mcmd::wDataLength, static_cast<uint16_t>(chain.size()));
    ps::put_le32(c.data() + meta::mcmd::dwDataOffset, graphData(chain));
    command(band, c);
}

void DisplayList::spanRun(uint32_t band, uint8_t y, const std::vector<uint8_t>& coded)
{
    std::array<uint8_t, 8> c{meta::MCMD_OP_SCANLINE0, y};
    ps::put_le16(c.data() + meta::mcmd::wDataLength, static_cast<uint16_t>(coded.size()));
    ps::put_le32(c.data() + meta::mcmd::dwDataOffset, graphData(coded));
    command(band, c);
}

// Both counts are stored less one, so they run from 1 to 256. The command carries no byte length,
// so the counts must agree with the data in spans.
void DisplayList::spanList(uint32_t band, uint8_t y, uint8_t spansPerLine, uint8_t lines,
                           const std::vector<uint8_t>& spans)
{
    std::array<uint8_t, 8> c{meta::MCMD_OP_SCANLINE1, y, static_cast<uint8_t>(spansPerLine - 1),
                             static_cast<uint8_t>(lines - 1)};
    ps::put_le32(c.data() + meta::mcmd::dwDataOffset, graphData(spans));
    command(band, c);
}

// Works from an all-zero command: setTextOffset stores the glyph offset in it and no opcode
// constant is set here. glyphOffset is the value that glyph() returned.
void DisplayList::text(uint32_t band, uint32_t glyphOffset, uint16_t pageLine, uint16_t x)
{
    std::array<uint8_t, 8> c{};
    meta::setTextOffset(c.data(), glyphOffset);
    ps::put_le16(c.data() + meta::mcmd::wTextPageLine, pageLine);
    ps::put_le16(c.data() + meta::mcmd::wTextX, x);
    command(band, c);
}

// Nothing derives this flag from the commands, so colorRop with a mixing operation needs this call
// as well.
void DisplayList::markRop(uint32_t band) { ropFlags_.at(band) = 1; }

uint32_t DisplayList::graphData(const std::vector<uint8_t>& bytes)
{
    auto offset = static_cast<uint32_t>(graph_.size());
    graph_.insert(graph_.end(), bytes.begin(), bytes.end());
    return offset;
}

// The bitmap length is split into a 16-bit low part and a high byte: 70,000 bytes are stored as
// 0x1170 and 1. The bitmap must stay below 16 MiB.
uint32_t DisplayList::glyph(uint16_t width, uint16_t height, const std::vector<uint8_t>& bitmap)
{
    auto offset = static_cast<uint32_t>(font_.size());
    std::vector<uint8_t> head(meta::glyph::kHeadSize, 0);
    ps::put_le16(head.data() + meta::glyph::wWidth, width);
    ps::put_le16(head.data() + meta::glyph::wHeight, height);
    ps::put_le16(head.data() + meta::glyph::wLengthLow, static_cast<uint16_t>(bitmap.size()));
    head[meta::glyph::bLengthHigh] = static_cast<uint8_t>(bitmap.size() >> 16);
    font_.insert(font_.end(), head.begin(), head.end());
    font_.insert(font_.end(), bitmap.begin(), bitmap.end());
    return offset;
}

uint32_t DisplayList::brush(uint32_t foreground, uint32_t background, uint16_t width, uint16_t height,
                            uint16_t rowBytes, uint8_t kind, const std::vector<uint8_t>& bitmap)
{
    std::vector<uint8_t> head(meta::brush::kHeadSize, 0);
    ps::put_le32(head.data() + meta::brush::dwForeground, foreground);
    ps::put_le32(head.data() + meta::brush::dwBackground, background);
    ps::put_le16(head.data() + meta::brush::wWidth, width);
    ps::put_le16(head.data() + meta::brush::wHeight, height);
    ps::put_le16(head.data() + meta::brush::wRowBytes, rowBytes);
    head[meta::brush::bKind] = kind;
    colorRop_.insert(colorRop_.end(), head.begin(), head.end());
    colorRop_.insert(colorRop_.end(), bitmap.begin(), bitmap.end());
    // Brushes are numbered from 1 in the order they are added.
    return ++brushes_;
}

// The rows are copied as they are; nothing checks them against units, rows or the layout, so the
// caller must keep these consistent.
std::vector<uint8_t> bitbltEntry(const BitBltHead& head, const std::vector<uint8_t>& rows)
{
    using E = meta::BitBltRecord;
    std::vector<uint8_t> e(E::size + rows.size(), 0);
    E::wX::write(e.data(), head.x);
    E::wY::write(e.data(), head.y);
    E::wWidth::write(e.data(), head.width);
    E::wHeight::write(e.data(), head.height);
    E::wUnits::write(e.data(), head.units);
    E::wRows::write(e.data(), head.rows);
    E::dwColorOne::write(e.data(), head.colorOne);
    E::dwColorZero::write(e.data(), head.colorZero);
    E::fScaleX::write(e.data(), head.scaleX);
    E::fScaleY::write(e.data(), head.scaleY);
    E::fStartX::write(e.data(), head.startX);
    E::fStartY::write(e.data(), head.startY);
    std::copy(rows.begin(), rows.end(), e.begin() + E::size);
    return e;
}

void DisplayList::bitblt(uint32_t band, uint8_t layout, const std::vector<uint8_t>& entry)
{
    std::array<uint8_t, 8> c{meta::MCMD_OP_BITBLT, layout};
    // The offset is taken before the entry is appended, so it points at the entry's head.
    ps::put_le32(c.data() + 4, static_cast<uint32_t>(bitblt_.size()));
    bitblt_.insert(bitblt_.end(), entry.begin(), entry.end());
    command(band, c);
}

// Copies the data blocks and leaves the list unchanged, so it can be called again. The array order
// matches the kBlockTags indexes, which buildPage relies on when it fills in sizes and offsets.
std::array<std::vector<uint8_t>, 5> DisplayList::blocks() const
{
    std::vector<uint8_t> metaBlock(meta::kBlockTags[0].begin(), meta::kBlockTags[0].end());
    metaBlock.push_back(meta::kBandIndexMark);
    // The band count is stored in one byte, which limits a list to 255 bands.
    metaBlock.push_back(static_cast<uint8_t>(bands()));
    for (uint32_t b = 0; b < bands(); ++b) {
        uint8_t entry[16] = {};
        // The index counts exclude the band end command. After dropCommands() they are 0, while
        // the index entries, the flags and the data blocks stay.
        uint32_t count = noCommands_ ? 0 : static_cast<uint32_t>(commands_[b].size() / 8);
        ps::put_le32(entry + meta::bandindex::dwCombines, ropFlags_[b]);
        ps::put_le32(entry + meta::bandindex::dwCommands, count);
        ps::put_le32(entry + meta::bandindex::dwBytes, count * 8);
        metaBlock.insert(metaBlock.end(), entry, entry + 16);
    }
    for (uint32_t b = 0; b < bands() && !noCommands_; ++b) {
        metaBlock.insert(metaBlock.end(), commands_[b].begin(), commands_[b].end());
        // A band without commands still gets its band end, with count 0. Bytes 2 and 3 repeat the
        // band's command count.
        uint8_t end[8] = {meta::MCMD_OP_BANDEND, 0, 0, 0, 0, 0, 0, 0};
        ps::put_le16(end + 2, static_cast<uint16_t>(commands_[b].size() / 8));
        appendCommand(metaBlock, end);
    }
    metaBlock.insert(metaBlock.end(), meta::kPageEndMark.begin(), meta::kPageEndMark.end());
    return {std::move(metaBlock), bitblt_, graph_, colorRop_, font_};
}

// Rectangles are cut at band borders and keep their order within a band; parts below the last band
// are left out.
std::vector<uint8_t> buildPage(const PageOptions& o)
{
    DisplayList list(o.pageHeight, o.bandHeight);
    std::vector<bool> colourSet(list.bands(), false);
    // Commands per band: a colour command, then the band's slice of every rectangle.
    for (const Rect& r : o.rects) {
        for (uint32_t b = r.top / o.bandHeight; b < list.bands() && b * o.bandHeight < uint32_t(r.top) + r.height; ++b) {
            uint32_t bandTop = b * o.bandHeight;
            uint32_t top = std::max<uint32_t>(r.top, bandTop);
            uint32_t bottom = std::min<uint32_t>(uint32_t(r.top) + r.height, bandTop + o.bandHeight);
            // A band gets the colour command once, ahead of its first rectangle; later rectangles
            // in that band reuse it.
            if (!colourSet[b]) list.colorRop(b, 0xF0, 0, 0, 2);  // black, PATCOPY
            colourSet[b] = true;
            list.rectangle(b, r.left, static_cast<uint8_t>(top - bandTop), r.width, static_cast<uint16_t>(bottom - top));
        }
    }
    return buildPage(o, list);
}

// Takes the band count from the list and does not read the options' rects or bandHeight, so the
// list should be built for the same page height.
std::vector<uint8_t> buildPage(const PageOptions& o, const DisplayList& list)
{
    std::array<std::vector<uint8_t>, 5> blocks = list.blocks();
    uint32_t bands = list.bands();
    uint32_t total = 0;
    for (const auto& block : blocks) total += static_cast<uint32_t>(block.size());
    using PI = meta::PageInfo;
    std::vector<uint8_t> msg(meta::kPageHeadSize, 0);
    meta::PageHead::dwHeadSize::write(msg.data(), meta::kPageHeadSize);
    meta::PageHead::dwDataSize::write(msg.data(), total);
    uint32_t offset = 0;
    uint8_t* info = meta::PageHead::info::at(msg.data());
    for (int b = 0; b < meta::kBlockCount; ++b) {
        const auto size = static_cast<uint32_t>(blocks[b].size());
        meta::PageHead::dwBlockSizes::write(msg.data(), b, size);
        // Offsets count from the end of the page head: the first block is at 0 and the next at the
        // first one's size.
        meta::PageHead::dwBlockOffsets::write(msg.data(), b, offset);
        offset += size;
        meta::BlockDesc::dwTotal::write(info + meta::kDescriptorAt[b], size);
        meta::BlockDesc::dwUsed::write(info + meta::kDescriptorAt[b], size);
    }
    PI::wPageInfoSize::write(info, meta::kPageInfoSize);
    PI::wBandCount::write(info, static_cast<uint16_t>(bands));
    meta::writeSentConstants(info);
    PI::wBitsMode::write(info, o.bitsMode);
    PI::bitPerColor::write(info, 2);
    PI::wPaperCode::write(info, o.paperCode);
    PI::wPaperWidthPx::write(info, o.pageWidth);
    PI::wPaperHeightPx::write(info, o.pageHeight);
    PI::wOrientation::write(info, 1);
    PI::wResDivX::write(info, 60);
    PI::wResDivY::write(info, 60);
    PI::wPageWidth::write(info, o.pageWidth);
    PI::wPageHeight::write(info, o.pageHeight);
    // Pixels at 600 dpi become micrometres, rounded up: 4960 pixels give 209,974. The product fits
    // 32 bits for any 16-bit size.
    PI::dwPaperWidthUm::write(info, (o.pageWidth * 25400u + 599) / 600);
    PI::dwPaperHeightUm::write(info, (o.pageHeight * 25400u + 599) / 600);
    for (const auto& block : blocks) msg.insert(msg.end(), block.begin(), block.end());
    return msg;
}

// The middle rectangle is the same on each page and crosses a band border. The third moves right
// by 200 pixels a page and stays within the 4960-pixel width up to page 17.
PageOptions samplePage(int pageNumber)
{
    PageOptions page;
    page.rects = {{300, static_cast<uint16_t>(300 + 100 * pageNumber), 2000, 400},
                  {600, 3000, 3000, 256},
                  {static_cast<uint16_t>(1000 + 200 * pageNumber), 6000, 500, 700}};
    return page;
}

}  // namespace pagebuilder
