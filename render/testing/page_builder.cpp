// Job records and page messages built from the shared record definitions.
#include "page_builder.h"

#include <algorithm>
#include <cstring>

#include "base/endian.h"
#include "render/meta_records.h"

namespace pagebuilder {
namespace {

void put16(std::vector<uint8_t>& v, size_t off, uint16_t x) { ps::put_le16(v.data() + off, x); }
void put32(std::vector<uint8_t>& v, size_t off, uint32_t x) { ps::put_le32(v.data() + off, x); }

void appendCommand(std::vector<uint8_t>& out, const uint8_t (&cmd)[8]) { out.insert(out.end(), cmd, cmd + 8); }

}  // namespace

std::vector<uint8_t> buildJobRecord(const JobOptions& o)
{
    std::vector<uint8_t> job(meta::kJobHeadSize, 0);
    std::memcpy(job.data(), "GDIC", 4);
    put32(job, 4, meta::kJobHeadSize);
    auto info = [&](size_t off) { return 8 + off; };
    put16(job, info(meta::job::wJobInfoSize), meta::kJobInfoSizeWord);
    std::memcpy(job.data() + info(meta::job::szDriverName), o.driverName.data(), std::min<size_t>(o.driverName.size(), 79));
    std::memcpy(job.data() + info(meta::job::szDocName), o.docName.data(), std::min<size_t>(o.docName.size(), 81));
    put16(job, info(meta::job::wCopies), o.copies);
    put16(job, info(meta::job::wCompressMode), 2);
    uint16_t style = o.duplexStyle ? static_cast<uint16_t>(o.duplexStyle | 0x8F00) : 0;
    put16(job, info(meta::job::wDocStyle), style);
    put16(job, info(meta::job::wSheetOrientation), o.sheetOrientation);
    put32(job, info(meta::job::dwPaperCode), 1);
    put16(job, info(meta::job::wCollate), o.collate && o.copies > 1 ? 1 : 0);
    put16(job, info(meta::job::wPagesPerSheet), 1);
    put16(job, info(meta::job::wLayoutCode), o.layoutCode);
    job[info(meta::job::bColorAdjust)] = 100;
    job[info(meta::job::bColorAdjust) + 1] = 100;
    job[info(meta::job::bColorAdjust) + 2] = 100;
    job[info(meta::job::bThickness)] = 7;
    put16(job, info(meta::job::wPaperCode), 1);
    job[info(meta::job::bMonochrome)] = o.monochrome ? 1 : 0;
    job[info(meta::job::bCMSBitMode)] = o.cmsBitMode;
    put32(job, info(meta::job::dwDuplexPublic), o.duplexPublic);
    return job;
}

std::vector<uint8_t> buildPage(const PageOptions& o)
{
    uint32_t bands = (o.pageHeight + o.bandHeight - 1) / o.bandHeight;
    // Commands per band: a colour command, then the band's slice of every rectangle.
    std::vector<std::vector<uint8_t>> bandCommands(bands);
    for (const Rect& r : o.rects) {
        for (uint32_t b = r.top / o.bandHeight; b < bands && b * o.bandHeight < uint32_t(r.top) + r.height; ++b) {
            uint32_t bandTop = b * o.bandHeight;
            uint32_t top = std::max<uint32_t>(r.top, bandTop);
            uint32_t bottom = std::min<uint32_t>(uint32_t(r.top) + r.height, bandTop + o.bandHeight);
            auto& cmds = bandCommands[b];
            if (cmds.empty()) {
                const uint8_t colour[8] = {meta::MCMD_OP_COLOR_ROP, 0xF0, 0, 2, 0, 0, 0, 0};  // black, PATCOPY
                appendCommand(cmds, colour);
            }
            uint8_t rect[8] = {meta::MCMD_OP_RECTANGLE, 0, static_cast<uint8_t>(top - bandTop),
                               static_cast<uint8_t>(bottom - top - 1), 0, 0, 0, 0};
            ps::put_le16(rect + 4, r.left);
            ps::put_le16(rect + 6, r.width);
            appendCommand(cmds, rect);
        }
    }
    std::vector<uint8_t> metaBlock(meta::kBlockTags[0].begin(), meta::kBlockTags[0].end());
    metaBlock.push_back(meta::kBandIndexMark);
    metaBlock.push_back(static_cast<uint8_t>(bands));
    for (uint32_t b = 0; b < bands; ++b) {
        uint8_t entry[16] = {};
        uint32_t count = static_cast<uint32_t>(bandCommands[b].size() / 8);
        ps::put_le32(entry + meta::bandindex::dwCommands, count);
        ps::put_le32(entry + meta::bandindex::dwBytes, count * 8);
        metaBlock.insert(metaBlock.end(), entry, entry + 16);
    }
    for (uint32_t b = 0; b < bands; ++b) {
        metaBlock.insert(metaBlock.end(), bandCommands[b].begin(), bandCommands[b].end());
        uint8_t end[8] = {meta::MCMD_OP_BANDEND, 0, 0, 0, 0, 0, 0, 0};
        ps::put_le16(end + 2, static_cast<uint16_t>(bandCommands[b].size() / 8));
        appendCommand(metaBlock, end);
    }
    metaBlock.insert(metaBlock.end(), meta::kPageEndMark.begin(), meta::kPageEndMark.end());

    std::vector<uint8_t> blocks[meta::kBlockCount];
    blocks[0] = std::move(metaBlock);
    for (int b = 1; b < meta::kBlockCount; ++b) blocks[b].assign(meta::kBlockTags[b].begin(), meta::kBlockTags[b].end());

    uint32_t total = 0;
    for (const auto& block : blocks) total += static_cast<uint32_t>(block.size());
    std::vector<uint8_t> msg(meta::kPageHeadSize, 0);
    put32(msg, meta::head::dwHeadSize, meta::kPageHeadSize);
    put32(msg, meta::head::dwDataSize, total);
    uint32_t offset = 0;
    for (int b = 0; b < meta::kBlockCount; ++b) {
        put32(msg, meta::head::dwBlockSizes + 4 * b, static_cast<uint32_t>(blocks[b].size()));
        put32(msg, meta::head::dwBlockOffsets + 4 * b, offset);
        offset += static_cast<uint32_t>(blocks[b].size());
    }
    auto info = [&](size_t off) { return meta::kPageInfoOffsetInHead + off; };
    constexpr size_t kDescriptors[meta::kBlockCount] = {meta::page::descMetaCommand, meta::page::descBitBlt,
                                                        meta::page::descGraph, meta::page::descColorRop,
                                                        meta::page::descFont};
    for (int b = 0; b < meta::kBlockCount; ++b) {
        put32(msg, info(kDescriptors[b] + meta::desc::dwTotal), static_cast<uint32_t>(blocks[b].size()));
        put32(msg, info(kDescriptors[b] + meta::desc::dwUsed), static_cast<uint32_t>(blocks[b].size()));
    }
    put16(msg, info(meta::page::wPageInfoSize), meta::kPageInfoSize);
    put16(msg, info(meta::page::wBandCount), static_cast<uint16_t>(bands));
    put32(msg, info(104), 1);
    put16(msg, info(meta::page::wBitsMode), o.bitsMode);
    put16(msg, info(meta::page::bitPerColor), 2);
    put16(msg, info(112), 1);
    put16(msg, info(114), 1);
    put16(msg, info(116), 6);
    for (int i = 0; i < 6; ++i) put16(msg, info(120 + 2 * i), 50);
    put16(msg, info(132), 50);
    put16(msg, info(134), 4);
    put16(msg, info(136), 4);
    put16(msg, info(meta::page::wPaperCode), o.paperCode);
    put16(msg, info(meta::page::wPaperWidthPx), o.pageWidth);
    put16(msg, info(meta::page::wPaperHeightPx), o.pageHeight);
    put16(msg, info(meta::page::wOrientation), 1);
    put16(msg, info(meta::page::wResDivX), 60);
    put16(msg, info(meta::page::wResDivY), 60);
    put16(msg, info(meta::page::wPageWidth), o.pageWidth);
    put16(msg, info(meta::page::wPageHeight), o.pageHeight);
    put32(msg, info(meta::page::dwPaperWidthUm), (o.pageWidth * 25400u + 599) / 600);
    put32(msg, info(meta::page::dwPaperHeightUm), (o.pageHeight * 25400u + 599) / 600);
    for (const auto& block : blocks) msg.insert(msg.end(), block.begin(), block.end());
    return msg;
}

PageOptions samplePage(int pageNumber)
{
    PageOptions page;
    page.rects = {{300, static_cast<uint16_t>(300 + 100 * pageNumber), 2000, 400},
                  {600, 3000, 3000, 256},
                  {static_cast<uint16_t>(1000 + 200 * pageNumber), 6000, 500, 700}};
    return page;
}

}  // namespace pagebuilder
