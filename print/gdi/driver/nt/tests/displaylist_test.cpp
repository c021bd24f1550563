// The display-list writers: band cost and split, the colour rules, pending pixels and span batches,
// and the data they leave in the Graph Data block, read back from the open sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/endian.h"
#include "display_list.h"
#include "dl_context.h"
#include "dl_frame.h"
#include "graph_coding.h"
#include "mcmd.h"
#include "meta_dump.h"
#include "memory/global_memory.h"
#include "page_layout.h"
#include "page_statistics.h"
#include "pdev.h"
#include "pipeline.h"
#include "settings.h"

namespace {

using namespace driver;

// A pixel in page lines.
struct PagePixel {
    int x;
    int y;
    // Lets whole lists of pixels be compared with EXPECT_EQ.
    bool operator==(const PagePixel&) const = default;
};

// An A4 job with one open sheet, drawn in black with the copy pen unless a test says otherwise.
struct Sheet {
    explicit Sheet(int bandHeight = 256)
    {
        pdev = std::make_unique<PDEV>();
        DrvDefaultSettings(&pdev->enviro, u"Test");
        pdev->dwResX = pdev->dwResY = 600;
        DrvPageSetup(pdev.get(), &pdev->enviro);
        // The band height is replaced after the page setup and before the job is opened, so that
        // the display list is created with the height the test asked for.
        pdev->wBandHeight = static_cast<SHORT>(bandHeight);
        EXPECT_EQ(DLCMF_OpenJob(pdev.get()), 1);
        EXPECT_EQ(DLCMF_LogicalPageStart(pdev.get()), 1);
        // A shortcut to the context the PDEV holds. It is not a second owner, and it goes stale
        // once the context is released or handed to another instance.
        ctx = pdev->pDisplayList;
        setPaint(0, 13, 2);
    }
    ~Sheet() { release(pdev.get()); }
    // Frees what a job left in an instance (the sheets here are never handed on).
    static void release(PDEV* p)
    {
        // Accepts null, since it also serves the deleter of instances made by a reset. The pointer
        // is cleared after the release so that the PDEV does not keep a dangling context.
        if (p) {
            DLCMF_ReleaseContext(p->pDisplayList);
            p->pDisplayList = nullptr;
        }
    }
    void setPaint(DWORD color, BYTE mix, BYTE background)
    {
        // These are the fields the span writers take their paint from. Mix bytes 0 and 2 hold the
        // pen mix and the background mode, the same places as in kCopyPen.
        pdev->Drawing.dwCurColor = color;
        pdev->Drawing.CurMix[0] = mix;
        pdev->Drawing.CurMix[2] = background;
    }
    // The commands recorded in a band so far.
    std::vector<MCMD_RECORD> commands(int band) const
    {
        std::vector<MCMD_RECORD> out;
        // Follows the band's chunks from the first, which gives the commands in recording order.
        // The records are copied out, so the list stays usable when the sheet is drawn on or
        // closed.
        for (const DLCMF_CMDCHUNK* c = ctx->Bands[band].pFirstChunk; c; c = c->pNext)
            for (int i = 0; i < c->wCount; ++i) {
                MCMD_RECORD cmd;
                std::memcpy(cmd.data(), c->Commands[i], cmd.size());
                out.push_back(cmd);
            }
        return out;
    }
    std::vector<MCMD_RECORD> commands(int band, BYTE opcode) const
    {
        std::vector<MCMD_RECORD> out;
        // Byte 0 of a command is its opcode.
        for (const auto& c : commands(band))
            if (c[0] == opcode)
                out.push_back(c);
        return out;
    }
    // A block as it is sent: the first buffer's used bytes, then its pieces.
    std::vector<uint8_t> block(DlBlock which) const
    {
        const DLCMF_BLOCK& b = ctx->block(which);
        // Joining the buffer and the pieces in order makes the offsets stored in commands usable
        // as plain indexes into the result.
        std::vector<uint8_t> out(b.pFirst, b.pFirst + b.dwUsed);
        for (const DLCMF_PIECE* p = b.pHead; p; p = p->pNext)
            out.insert(out.end(), p->pData, p->pData + p->dwSize);
        return out;
    }
    // A PIXEL command's list as the page-message reader decodes it, in page lines.
    std::vector<PagePixel> pixels(const MCMD_RECORD& cmd, int band) const
    {
        const auto graph = block(DlBlock::Graph);
        // A PIXEL command has its first line in byte 1, the length of its list in bytes 2 and 3,
        // and the list's offset in the Graph block in bytes 4 to 7.
        const uint32_t offset = ps::le32(cmd.data() + 4);
        const uint16_t length = ps::le16(cmd.data() + 2);
        std::vector<pmdump::Pixel> read;
        size_t faultAt = 0;
        EXPECT_LE(offset + length, graph.size());
        EXPECT_TRUE(pmdump::decodePixelList({graph.data() + offset, length}, cmd[1], read, faultAt));
        std::vector<PagePixel> out;
        for (const auto& p : read)
            out.push_back({p.x, band * pdev->wBandHeight + p.y});
        return out;
    }

    // Owns the instance; the destructor releases the context it points to before this member goes.
    std::unique_ptr<PDEV> pdev;
    DLCMF_CONTEXT* ctx = nullptr;
};

// Mix bytes with pen mix 13 in byte 0 and background mode 2 in byte 2, matching setPaint(0, 13,
// 2).
const BYTE kCopyPen[4] = {13, 0, 2, 0};

MCMD_RECORD colorCmd(BYTE rop, BYTE background, DWORD color) { return mcmdColorRop(rop, 0, background, color); }

TEST(DisplayListCommands, OpaqueWhiteRectangleFirstOnThePageIsDroppedButItsColourStays)
{
    Sheet s;
    const BYTE opaque[4] = {13, 0, 2, 0};
    GX_PutRectangle(s.pdev.get(), 0xFFFFFF, opaque, 0, 0, 4000, 100);
    GX_PutRectangle(s.pdev.get(), 0xFFFFFF, opaque, 0, 100, 4000, 100);
    auto cmds = s.commands(0);
    // Both white rectangles vanish, and the second repeats the colour already current, so a single
    // colour command is left.
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0], colorCmd(0xE2, 2, 0xFFFFFF));
    // Once something else is drawn, white rectangles count like any other.
    GX_PutRectangle(s.pdev.get(), 0, opaque, 10, 10, 20, 20);
    // The black rectangle before this one means white now covers something, so it is recorded and
    // the band holds two rectangles.
    GX_PutRectangle(s.pdev.get(), 0xFFFFFF, opaque, 0, 0, 4000, 100);
    EXPECT_EQ(s.commands(0, meta::MCMD_OP_RECTANGLE).size(), 2u);
}

TEST(DisplayListCommands, BandCostFollowsTheOpcodeTableAndMarksHeavyBandsAbove150000)
{
    // A command, the size argument handed to DLCMF_PutCmd with it, and the cost the band must show
    // afterwards.
    struct Case {
        MCMD_RECORD cmd;
        int n;
        DWORD cost;
    };
    // Most costs are a base for the opcode plus a share for n: a pixel list with n = 12 costs 400
    // + 12, and a rectangle with n = 30 costs 400 + 30. A colour command with n = 0 costs a flat
    // 200.
    const Case cases[] = {
        {colorCmd(0xE2, 2, 0x123456), 0, 200},
        {mcmdBitBlt(4, 17), 10, 4540},
        {mcmdPixel(0, 10, 17), 12, 412},
        {mcmdScanline0(0, 10, 17), 30, 430},
        {mcmdScanline1(0, 2, 3, 17), 30, 430},
        {mcmdRectangle(0, 5, 0, 64), 30, 430},
        {mcmdText(17, 0, 0), 30, 260},
    };
    for (const Case& c : cases) {
        // A new sheet for each case, so that band 3 starts at cost 0 and holds one command of 8
        // bytes.
        Sheet s;
        ASSERT_EQ(DLCMF_PutCmd(3, c.cmd, c.n, s.ctx), 1);
        EXPECT_EQ(s.ctx->Bands[3].dwCost, c.cost) << "opcode " << int{c.cmd[0]};
        EXPECT_EQ(s.ctx->Bands[3].dwBytes, 8u);
    }
    Sheet s;
    // Band numbers run from 0 to wBandCount - 1; the first number past the end and -1 are both
    // refused with 0.
    EXPECT_EQ(DLCMF_PutCmd(s.ctx->wBandCount, cases[0].cmd, 0, s.ctx), 0);
    EXPECT_EQ(DLCMF_PutCmd(-1, cases[0].cmd, 0, s.ctx), 0);
    // The rectangle's base of 400 is taken off, so the band lands on exactly 150000, which does
    // not yet count as heavy.
    ASSERT_EQ(DLCMF_PutCmd(1, mcmdRectangle(0, 1, 0, 1), 150000 - 400, s.ctx), 1);
    EXPECT_EQ(s.ctx->Bands[1].dwCost, 150000u);
    EXPECT_EQ(mcmdBandEnd(s.ctx->Bands[1].dwCost, 1, 8)[1], 0);
    // Here the 200 of the colour command that follows is taken off too. The two commands add up to
    // 150001, the first cost that sets byte 1 of the band end.
    ASSERT_EQ(DLCMF_PutCmd(2, mcmdRectangle(0, 1, 0, 1), 150001 - 400 - 200, s.ctx), 1);
    ASSERT_EQ(DLCMF_PutCmd(2, colorCmd(0xE2, 2, 7), 0, s.ctx), 1);
    EXPECT_EQ(s.ctx->Bands[2].dwCost, 150001u);
    EXPECT_EQ(mcmdBandEnd(s.ctx->Bands[2].dwCost, 2, 16)[1], 1);
}

TEST(DisplayListCommands, ChunksHoldTwelveHundredEightyCommandsAndKeepTheirOrder)
{
    Sheet s;
    // The loop index goes into the x field, bytes 4 and 5, so that the order can be checked
    // afterwards.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(DLCMF_PutCmd(2, mcmdRectangle(0, 1, static_cast<uint16_t>(i), 1), 0, s.ctx), 1);
    int chunks = 0;
    for (const DLCMF_CMDCHUNK* c = s.ctx->Bands[2].pFirstChunk; c; c = c->pNext)
        ++chunks;
    // 3000 commands fill two chunks of 1280 and leave 440 for a third.
    EXPECT_EQ(chunks, 3);
    const auto cmds = s.commands(2);
    ASSERT_EQ(cmds.size(), 3000u);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(ps::le16(cmds[i].data() + 4), i);
}

TEST(DisplayListCommands, RectangleIsSplitAtTheBandBoundary)
{
    Sheet s;
    GX_PutRectangle(s.pdev.get(), 0x00FF00, kCopyPen, 100, 250, 64, 21);
    const auto band0 = s.commands(0), band1 = s.commands(1);
    ASSERT_EQ(band0.size(), 2u);
    ASSERT_EQ(band1.size(), 2u);
    EXPECT_EQ(band0[0], colorCmd(0xE2, 2, 0x00FF00));
    EXPECT_EQ(band1[0], colorCmd(0xE2, 2, 0x00FF00));
    EXPECT_EQ(band0[1], mcmdRectangle(250, 6, 100, 64));
    EXPECT_EQ(band1[1], mcmdRectangle(0, 15, 100, 64));
    // Byte 2 is the first line inside the band and byte 3 the number of lines less one, so that a
    // full band of 256 lines still fits a byte.
    EXPECT_EQ(band0[1][2], 250);
    EXPECT_EQ(band0[1][3], 5);
    EXPECT_EQ(band1[1][3], 14);
    // Words covered: x 100..163 spans words 3..5; n = (3 + 4) x lines.
    EXPECT_EQ(s.ctx->Bands[0].dwCost, 200u + 400 + 7 * 6);
    EXPECT_EQ(s.pdev->rclDrawn.left, 100);
    // The drawn area has an exclusive bottom edge: 250 + 21 = 271.
    EXPECT_EQ(s.pdev->rclDrawn.bottom, 271);
}

TEST(DisplayListColours, RepeatsXorRunsAndTransparentBackgrounds)
{
    // One colour command offered to band 4 and what must become of it; the steps of a case share a
    // sheet, since the outcome depends on the commands before.
    struct Step {
        MCMD_RECORD cmd;
        int n;
        int recorded;       // result of DLCMF_PutColorRop
        BYTE background;    // background byte of the recorded command
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A repeat counts as one just when the background byte matches too, so the same colour with
    // background 1 is recorded again. After an XOR fill, a black or brush fill gets 0xFF as its
    // background byte, unless n is -1, which stands for a text colour.
    const Case cases[] = {
        {"a colour equal to the band's current one is left out",
         {{colorCmd(0xE2, 2, 0x112233), 0, 1, 2}, {colorCmd(0xE2, 2, 0x112233), 0, 0, 0}, {colorCmd(0xE2, 1, 0x112233), 0, 1, 1}}},
        {"XOR fill, black fill, XOR fill marks the middle fill",
         {{colorCmd(0x66, 2, 0x405060), 0, 1, 2}, {colorCmd(0xE2, 2, 0), 0, 1, 0xFF}, {colorCmd(0x66, 2, 0x405060), 0, 1, 2}}},
        {"a brush fill between XOR fills is marked too",
         {{colorCmd(0x6A, 2, 0x405060), 0, 1, 2}, {colorCmd(0xE2, 2, 0x02000003), 0, 1, 0xFF}}},
        {"a text colour is never a marked fill",
         {{colorCmd(0x66, 2, 0x405060), 0, 1, 2}, {colorCmd(0xE2, 2, 0), -1, 1, 2}}},
        {"black without an XOR fill before it stays as it is",
         {{colorCmd(0xE2, 2, 0x405060), 0, 1, 2}, {colorCmd(0xE2, 2, 0), 0, 1, 2}}},
    };
    for (const Case& c : cases) {
        Sheet s;
        size_t expected = 0;
        for (const Step& step : c.steps) {
            EXPECT_EQ(DLCMF_PutColorRop(s.pdev.get(), 4, step.cmd, step.n), step.recorded) << c.name;
            // The result is 1 or 0, so adding it up gives the number of commands the band must
            // hold.
            expected += step.recorded;
            const auto cmds = s.commands(4);
            ASSERT_EQ(cmds.size(), expected) << c.name;
            // The background is compared just for a recorded step; after a step that was left out,
            // back() is still the earlier command.
            if (step.recorded) {
                EXPECT_EQ(cmds.back()[3], step.background) << c.name;
            }
        }
    }
    Sheet s;
    // A command that is not a colour command is refused with 0, as is a band past the end.
    EXPECT_EQ(DLCMF_PutColorRop(s.pdev.get(), 4, mcmdRectangle(0, 1, 0, 1), 0), 0);
    EXPECT_EQ(DLCMF_PutColorRop(s.pdev.get(), s.ctx->wBandCount, colorCmd(0xE2, 2, 1), 0), 0);
    // Background 1 is transparent, so the band's destination mark is set, and the neighbouring
    // band stays clear.
    DLCMF_PutColorRop(s.pdev.get(), 6, colorCmd(0xE2, 1, 5), 0);
    EXPECT_EQ(s.ctx->byBandDest[6], 1);
    EXPECT_EQ(s.ctx->byBandDest[5], 0);
}

TEST(DisplayListColours, BandMarksSkipTheMixesThatNeverReadTheDestination)
{
    Sheet s;
    for (DWORD rop2 = 0; rop2 < 16; ++rop2) {
        // The mix number doubles as the band number, so the marks of the sixteen mixes cannot
        // cover each other.
        DLCMF_MarkBandRop2(s.pdev.get(), static_cast<int>(rop2), rop2);
        // These five give black, the inverted pen, the untouched page, the pen and white: none
        // combines the pen with what is already there.
        const bool plain = rop2 == 0 || rop2 == 3 || rop2 == 10 || rop2 == 12 || rop2 == 15;
        EXPECT_EQ(s.ctx->byBandDest[rop2], plain ? 0 : 1) << rop2;
    }
    // The three codes that ignore the destination come first, while band 20 is still unmarked;
    // 0x66, an XOR with the destination, follows and must mark it.
    for (DWORD rop3 : {0x00u, 0xCCu, 0xFFu, 0x66u}) {
        DLCMF_MarkBandRop3(s.pdev.get(), 20, rop3);
        EXPECT_EQ(s.ctx->byBandDest[20], rop3 == 0x66 ? 1 : 0) << rop3;
    }
}

TEST(DisplayListData, OffsetsCountTheTagAndBytesAndCostGoToTheirBands)
{
    Sheet s;
    std::vector<uint8_t> bytes(100, 0x5A);
    // The first data in a block gets offset 17 and the next follows directly: 17 + 100 = 117.
    EXPECT_EQ(DLCMF_PutGraphData(s.pdev.get(), 2, bytes.data(), 100), 17u);
    EXPECT_EQ(DLCMF_PutGraphData(s.pdev.get(), 2, bytes.data(), 10), 117u);
    // Graph data costs two per byte, so 110 bytes give 220, while the 100 bitmap bytes below cost
    // just 8.
    EXPECT_EQ(s.ctx->Bands[2].dwCost, 220u);
    EXPECT_EQ(s.ctx->Bands[2].dwBytes, 110u);
    EXPECT_EQ(DLCMF_PutBitBltData(s.pdev.get(), 3, bytes.data(), 100, FALSE), 17u);
    EXPECT_EQ(s.ctx->Bands[3].dwCost, 8u);
    EXPECT_EQ(DLCMF_PutColorRopData(s.pdev.get(), 9, bytes.data(), 15, FALSE), 17u);
    EXPECT_EQ(DLCMF_PutFontData(s.pdev.get(), 9, bytes.data(), 20), 17u);
    // Colour and font data handed in for band 9 are counted in band 0, 15 + 20 = 35 bytes, and
    // band 9 stays at 0.
    EXPECT_EQ(s.ctx->Bands[0].dwBytes, 35u);
    EXPECT_EQ(s.ctx->Bands[9].dwBytes, 0u);
    // Offsets of stored data start at 17, so 0 is free to mean that the band number was refused.
    EXPECT_EQ(DLCMF_PutGraphData(s.pdev.get(), s.ctx->wBandCount, bytes.data(), 10), 0u);
    // Bitmap rows from a bottom-up source land as one piece, top row first.
    const uint8_t rows[3][4] = {{7, 7, 7, 7}, {8, 8, 8, 8}, {9, 9, 9, 9}};
    // The pointer is at the last row in memory and the stride is -4, so rows are read upwards.
    // Three bytes are taken from each four-byte row, and the nine bytes follow the first 100 at
    // offset 117.
    EXPECT_EQ(DLCMF_PutBitBltRows(s.pdev.get(), 3, rows[2], 9, 3, 0, -4, 3), 117u);
    const auto bitblt = s.block(DlBlock::BitBlt);
    ASSERT_EQ(bitblt.size(), 126u);
    EXPECT_EQ(std::vector<uint8_t>(bitblt.begin() + 117, bitblt.end()), (std::vector<uint8_t>{9, 9, 9, 8, 8, 8, 7, 7, 7}));
    // A two-colour record in greys keeps the page monochrome; a colour one does not.
    using E = meta::BitBltRecord;
    uint8_t head[E::size] = {};
    // Kind 2 makes this a two-colour record. The colour of the 0-bits is still zero, so both
    // colours are grey and the flag checked below stays at 1.
    E::wKindWord::write(head, 2);
    E::dwColorOne::write(head, 0x404040);
    DLCMF_PutBitBltData(s.pdev.get(), 3, head, sizeof head, TRUE);
    EXPECT_EQ(s.ctx->dwPageStarted, 1u);
    // One coloured entry is enough to clear the flag for the page.
    E::dwColorZero::write(head, 0x0000FF);
    DLCMF_PutBitBltData(s.pdev.get(), 3, head, sizeof head, TRUE);
    EXPECT_EQ(s.ctx->dwPageStarted, 0u);
}

TEST(DisplayListPixels, ListsBreakAtColourBandAndTheBufferSize)
{
    Sheet s;
    for (int i = 0; i < 4097; ++i)
        GX_PutPixel(s.pdev.get(), i % 4000, 10 + i / 4000, 0x0000FF, kCopyPen);
    GX_FlushPixels(s.pdev.get());
    const auto lists = s.commands(0, meta::MCMD_OP_PIXEL);
    ASSERT_EQ(lists.size(), 2u);
    const auto first = s.pixels(lists[0], 0), second = s.pixels(lists[1], 0);
    ASSERT_EQ(first.size(), 4096u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], (PagePixel{4096 % 4000, 11}));
    // The colour did not change between the two lists, so it is not recorded again.
    EXPECT_EQ(s.commands(0, meta::MCMD_OP_COLOR_ROP).size(), 1u);
    // The cost adds up from 200 for the colour, 400 plus four per pixel for each list, and two per
    // byte of list data. The data bytes are the band's bytes less its three commands of 8 bytes,
    // which is why 2 x 8 x 3 is taken off.
    EXPECT_EQ(s.ctx->Bands[0].dwCost, 200u + (4 * 4096 + 400) + (4 + 400) + 2 * s.ctx->Bands[0].dwBytes - 2 * 8 * 3);

    Sheet t;
    GX_PutPixel(t.pdev.get(), 5, 255, 1, kCopyPen);
    GX_PutPixel(t.pdev.get(), 6, 256, 1, kCopyPen);     // next band
    GX_PutPixel(t.pdev.get(), 7, 256, 2, kCopyPen);     // another colour
    GX_FlushPixels(t.pdev.get());
    EXPECT_EQ(t.commands(0, meta::MCMD_OP_PIXEL).size(), 1u);
    EXPECT_EQ(t.commands(1, meta::MCMD_OP_PIXEL).size(), 2u);
    EXPECT_EQ(t.commands(1, meta::MCMD_OP_PIXEL)[0][1], 0);
    // Without mix bytes the call records nothing to check here and answers 0xFFFFFF.
    EXPECT_EQ(GX_PutPixel(t.pdev.get(), 1, 1, 1, nullptr), 0xFFFFFFu);
}

// The first entry of a row is not a span: its second member carries the line number.
SpanRow rowOf(int y) { return SpanRow{0, static_cast<SHORT>(y)}; }

// Hands a row of spans to the span writer.
void putRow(PDEV* pdev, int y, std::vector<std::pair<int, int>> spans, const RECTL* clip = nullptr, SHORT mode = 0)
{
    std::vector<SpanRow> row{rowOf(y)};
    for (auto [l, r] : spans)
        row.push_back(SpanRow{static_cast<SHORT>(l), static_cast<SHORT>(r)});
    // The count includes the leading entry with the line number, so a row of two spans is handed
    // over as three entries.
    SpanRequest request{pdev, mode, static_cast<DWORD>(row.size()), row.data(), clip};
    GX_PutSpanRow(&request);
}

TEST(DisplayListSpans, BatchesBreakWhenTheNextRowDoesNotFollow)
{
    Sheet s;
    putRow(s.pdev.get(), 10, {{0, 5}, {10, 20}});
    putRow(s.pdev.get(), 11, {{0, 5}, {10, 20}});
    putRow(s.pdev.get(), 13, {{0, 5}, {10, 20}});   // skips a line: the first two rows go out first
    EXPECT_EQ(s.commands(0, meta::MCMD_OP_SCANLINE1).size(), 1u);
    // The row that broke the batch is already the first line of the next one.
    EXPECT_EQ(s.pdev->Drawing.Spans.dwLines, 1u);
    putRow(s.pdev.get(), 14, {{0, 5}});              // another count of spans per line
    EXPECT_EQ(s.commands(0, meta::MCMD_OP_SCANLINE1).size(), 2u);
    // Writes the batch still pending; without it the last row would be missing from the band.
    FlushScanline(s.pdev.get());
    const auto cmds = s.commands(0);
    // One colour command, then: 2 lines x 2 spans (array), 1 line x 2 spans (array), 1 line x 1 span.
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[1], mcmdScanline1(10, 2, 2, 17));
    // Byte 1 is the first line of the batch, byte 2 the number of spans per line less one, hence 0
    // for a single span.
    EXPECT_EQ(cmds[2][1], 13);
    EXPECT_EQ(cmds[3][1], 14);
    EXPECT_EQ(cmds[3][2], 0);
}

TEST(DisplayListSpans, RowsAreClippedAndEmptyRowsIgnored)
{
    Sheet s;
    const RECTL clip{10, 5, 30, 8};
    putRow(s.pdev.get(), 4, {{0, 100}}, &clip);                     // above the clip
    putRow(s.pdev.get(), 5, {{0, 12}, {15, 16}, {28, 40}}, &clip);
    // The first span ends where the clip begins and the second begins where it ends, so both are
    // empty and the row adds no line to the batch.
    putRow(s.pdev.get(), 6, {{0, 10}, {30, 40}}, &clip);            // nothing left
    FlushScanline(s.pdev.get());
    const auto cmds = s.commands(0, meta::MCMD_OP_SCANLINE1);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0][1], 5);
    EXPECT_EQ(cmds[0][2], 2);   // three spans
    const auto graph = s.block(DlBlock::Graph);
    const uint32_t offset = ps::le32(cmds[0].data() + 4);
    // The outer spans are cut to 10..12 and 28..30 and the middle one is unchanged. Edges are
    // stored as 16-bit pairs, left before right.
    const int16_t expected[] = {10, 12, 15, 16, 28, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<int16_t>(ps::le16(graph.data() + offset + 2 * i)), expected[i]);
}

// What the Graph Data block says a band's batches drew, by page line.
std::map<int, std::vector<SpanEdges>> decodeLines(const Sheet& s, int band)
{
    const auto graph = s.block(DlBlock::Graph);
    std::map<int, std::vector<SpanEdges>> lines;
    for (const auto& cmd : s.commands(band)) {
        const uint32_t offset = ps::le32(cmd.data() + 4);
        const int first = band * s.pdev->wBandHeight + cmd[1];
        // A coded column holds one span per line, so a batch with several spans per line is spread
        // over several commands, and its spans are gathered here under their line.
        if (cmd[0] == meta::MCMD_OP_SCANLINE0) {
            std::vector<pmdump::Span> column;
            size_t faultAt = 0;
            EXPECT_TRUE(pmdump::decodeSpanColumn({graph.data() + offset, ps::le16(cmd.data() + 2)}, cmd[1], column, faultAt));
            for (const auto& span : column)
                lines[band * s.pdev->wBandHeight + span.y].push_back(
                    {static_cast<int16_t>(span.left), static_cast<int16_t>(span.right)});
        } else if (cmd[0] == meta::MCMD_OP_SCANLINE1) {
            const int spans = cmd[2] + 1, count = cmd[3] + 1;
            for (int l = 0; l < count; ++l)
                for (int j = 0; j < spans; ++j) {
                    const uint8_t* at = graph.data() + offset + 4 * (l * spans + j);
                    lines[first + l].push_back({static_cast<int16_t>(ps::le16(at)), static_cast<int16_t>(ps::le16(at + 2))});
                }
        }
    }
    // Spans of a line can come from several columns, so they are put in order from left to right.
    for (auto& [y, spans] : lines)
        std::sort(spans.begin(), spans.end(), [](auto a, auto b) { return a.left < b.left; });
    return lines;
}

// The same, line after line.
std::vector<std::vector<SpanEdges>> decodeBand(const Sheet& s, int band)
{
    std::vector<std::vector<SpanEdges>> out;
    // The map runs in line order and holds just the lines that were drawn, so an index here counts
    // drawn lines and is not a page line.
    for (auto& [y, spans] : decodeLines(s, band))
        out.push_back(spans);
    return out;
}

TEST(DisplayListSpans, VerticalBatchesOfATurnedPageComeOutAsTheDeviceRowsTheyCover)
{
    // Rows of a page lying a quarter turn clockwise: logical row y is device column lPageOrgX - 1 - y,
    // logical column x is device line lPageOrgY + x. Two spans per row over ten rows, placed so that
    // the device lines cross from band 0 into band 1.
    Sheet s;
    s.pdev->lPageOrgX = 1000;
    s.pdev->lPageOrgY = 250;
    // Mode 1 collects the rows as a vertical batch; the ten rows agree in their spans and follow
    // one another, so they stay together.
    for (int y = 10; y < 20; ++y)
        putRow(s.pdev.get(), y, {{5, 10}, {20, 30}}, nullptr, 1);
    EXPECT_EQ(s.pdev->Drawing.Spans.dwLines, 10u);
    // Nothing may reach the bands before the flush, because the outline needs the edges of the
    // whole batch.
    EXPECT_EQ(s.commands(0).size(), 0u);   // still pending
    FlushScanline(s.pdev.get());
    EXPECT_EQ(s.pdev->Drawing.Spans.dwLines, 0u);

    std::map<int, std::vector<SpanEdges>> drawn = decodeLines(s, 0);
    // The bands cover different page lines, so no line is in both maps and the merge loses
    // nothing.
    drawn.merge(decodeLines(s, 1));
    // The two columns' outlines are one point list: the edges joining them meet in empty spans, which
    // draw nothing.
    std::map<int, std::pair<int, int>> read;
    for (const auto& [y, spans] : drawn)
        for (const SpanEdges& span : spans)
            if (span.left < span.right) {
                // The two span columns lie on separate device lines, so a second non-empty span on
                // a line would be an error.
                EXPECT_EQ(read.count(y), 0u) << "line " << y;
                read[y] = {span.left, span.right};
            }
    std::map<int, std::pair<int, int>> expected;
    for (int line = 255; line < 260; ++line)
        expected[line] = {980, 990};
    for (int line = 270; line < 280; ++line)
        expected[line] = {980, 990};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(s.commands(1, meta::MCMD_OP_COLOR_ROP).size(), 1u);
}

TEST(DisplayListRoundTrip, SpanColumnsAndArraysDecodeToTheSpansWritten)
{
    // A fixed seed makes a failure come back in the next run.
    std::mt19937 random(9);
    struct Shape {
        const char* name;
        int spansPerLine;
        int lines;
        int step;   // how far the edges move from line to line (0: identical spans)
    };
    // The shapes vary the spans per line, the number of lines and the movement of the edges, so
    // that both the coded columns and the plain arrays have something to hold. At most 200 lines
    // are used, so everything stays in band 0.
    const Shape shapes[] = {
        {"twenty identical spans", 1, 20, 0}, {"slow slope", 1, 200, 3},   {"jumps", 2, 150, 100},
        {"long jumps", 1, 40, 3000},          {"wide rows", 300, 3, 5},     {"square", 4, 4, 9},
    };
    for (const Shape& shape : shapes) {
        Sheet s;
        std::vector<std::vector<SpanEdges>> written;
        std::uniform_int_distribution<int> move(-shape.step, shape.step);
        std::vector<int> lefts(shape.spansPerLine);
        // Spans start 12 columns apart and are at most 11 wide, so they do not touch before the
        // edges begin to move.
        for (int j = 0; j < shape.spansPerLine; ++j)
            lefts[j] = 4000 + 12 * j;
        for (int l = 0; l < shape.lines; ++l) {
            std::vector<std::pair<int, int>> row;
            std::vector<SpanEdges> spans;
            for (int j = 0; j < shape.spansPerLine; ++j) {
                if (l > 0 && shape.step)
                    lefts[j] = std::clamp(lefts[j] + move(random), 0, 6000);
                // The width is 5 to 11, so no span is empty; with step 0 it is always 5 and the
                // lines are identical.
                const int right = lefts[j] + 5 + (shape.step ? std::abs(move(random)) % 7 : 0);
                row.emplace_back(lefts[j], right);
                spans.push_back({static_cast<int16_t>(lefts[j]), static_cast<int16_t>(right)});
            }
            putRow(s.pdev.get(), l, row);
            // Random moves can change the order of spans within a line. The writer gets them as
            // generated, but the comparison needs the left-to-right order the decoder returns.
            std::sort(spans.begin(), spans.end(), [](auto a, auto b) { return a.left < b.left; });
            written.push_back(spans);
        }
        FlushScanline(s.pdev.get());
        const auto read = decodeBand(s, 0);
        // The sizes are asserted before the elements are indexed, here for the lines and below for
        // the spans in a line.
        ASSERT_EQ(read.size(), written.size()) << shape.name;
        for (size_t l = 0; l < read.size(); ++l) {
            ASSERT_EQ(read[l].size(), written[l].size()) << shape.name << " line " << l;
            for (size_t j = 0; j < read[l].size(); ++j)
                EXPECT_TRUE(read[l][j].left == written[l][j].left && read[l][j].right == written[l][j].right)
                    << shape.name << " line " << l << " span " << j;
        }
    }
}

TEST(DisplayListRoundTrip, PixelListsDecodeToThePixelsWritten)
{
    std::mt19937 random(4);
    // A path of pixels: maxStep 0 walks right one column at a time, a negative value mixes repeats
    // with runs, and a positive one is the largest random step.
    struct Walk {
        const char* name;
        int count;
        int maxStep;
    };
    const Walk walks[] = {{"300-step run", 301, 0}, {"unit steps", 500, 1}, {"jumps", 300, 20},
                          {"long jumps", 100, 3000}, {"repeats and runs", 400, -1}};
    for (const Walk& walk : walks) {
        Sheet s;
        std::vector<PagePixel> written;
        int x = 3000, y = 300;
        // The absolute value is needed for -1, because a distribution's lower bound must not
        // exceed its upper one.
        std::uniform_int_distribution<int> step(-std::abs(walk.maxStep), std::abs(walk.maxStep));
        for (int i = 0; i < walk.count; ++i) {
            if (i > 0) {
                if (walk.maxStep == 0) {
                    ++x;
                } else if (walk.maxStep < 0) {
                    // Steps 1 to 29 repeat the point, the next 60 move right, and the pattern goes
                    // on with 30 repeats for every 60 moves.
                    x += (i / 30) % 3 == 0 ? 0 : 1;     // stretches of repeated points between runs
                } else {
                    x = std::clamp(x + step(random), 0, 6000);
                    y = std::clamp(y + step(random) / 4, 256, 511);
                }
            }
            written.push_back({x, y});
            GX_PutPixel(s.pdev.get(), x, y, 0x123456, kCopyPen);
        }
        GX_FlushPixels(s.pdev.get());
        std::vector<PagePixel> read;
        // A walk may be split over several commands; joined in order they must give the pixels as
        // written, repeats included.
        for (const auto& cmd : s.commands(1, meta::MCMD_OP_PIXEL)) {
            const auto part = s.pixels(cmd, 1);
            read.insert(read.end(), part.begin(), part.end());
        }
        EXPECT_EQ(read, written) << walk.name;
    }
}

// An instance enabled with changed settings, as the engine makes one at a reset of the device context.
std::unique_ptr<PDEV> resetInstance(const PDEV& old, void (*change)(Enviro&))
{
    auto pdev = std::make_unique<PDEV>();
    // The settings are copied and changed before the page setup, so the new instance's layout
    // already follows the changed settings.
    pdev->enviro = old.enviro;
    change(pdev->enviro);
    pdev->dwResX = pdev->dwResY = 600;
    DrvPageSetup(pdev.get(), &pdev->enviro);
    return pdev;
}

// A started job of N-up sheets whose first `pages` logical pages are done.
struct NupJob : Sheet {
    NupJob(int n, int pages)
    {
        // The base class has opened a sheet with the default layout. Its blocks are freed and the
        // page counters cleared, so that the job can begin again with n pages per sheet.
        DLCMF_FreePageBlocks(ctx, true);
        pdev->bPageOpen = 0;
        pdev->wLogicalPage = pdev->wPhysPageCount = 0;
        pdev->enviro.priv.dwPagesPerSheet = n;
        DrvPageSetup(pdev.get(), &pdev->enviro);
        // Marks the job as running; without this flag DLCMF_ResetTransfer copies the state but
        // does not carry on a job.
        pdev->flPageState |= kJobStarted;
        // Ending a page starts no new one, so the constructor leaves the job between two logical
        // pages.
        for (int i = 0; i < pages; ++i) {
            EXPECT_EQ(DLCMF_LogicalPageStart(pdev.get()), 1);
            EXPECT_EQ(DLCMF_LogicalPageEnd(pdev.get(), 1), 1);
        }
    }
    // The instance the job continues on after a reset.
    std::unique_ptr<PDEV> reset(void (*change)(Enviro&))
    {
        auto fresh = resetInstance(*pdev, change);
        EXPECT_EQ(DLCMF_ResetTransfer(fresh.get(), pdev.get()), 1);
        // The old instance is marked as reset inside a job; the test without a started job checks
        // that the mark stays off.
        EXPECT_TRUE(pdev->flPageState & kResetInJob);
        return fresh;
    }
};

TEST(PageStatistics, BitmapCountersStartAgainWithEverySheetAndTheTextNamesEachCounter)
{
    NupJob job(2, 0);
    PDEV* pdev = job.pdev.get();
    ASSERT_EQ(DLCMF_LogicalPageStart(pdev), 1);
    // The values differ from one another, so a line of the text showing the wrong counter would be
    // noticed.
    pdev->pdmDataCount = 3;
    pdev->dwBitmapCount = 4;
    pdev->dwBrushChanged = 7;
    const std::string text = GX_FormatPageStatistics(*pdev);
    EXPECT_NE(text.find("GX95: brush changed:\t\t7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("GX95: stretched bitmaps:\t\t3\n"), std::string::npos) << text;
    // The first page of the sheet ends: the sheet's counters run on.
    ASSERT_EQ(DLCMF_LogicalPageEnd(pdev, 1), 1);
    EXPECT_EQ(pdev->pdmDataCount, 3u);
    ASSERT_EQ(DLCMF_LogicalPageStart(pdev), 1);
    // This is the second page of a 2-up sheet, so the sheet ends here and the bitmap counters
    // return to 0.
    ASSERT_EQ(DLCMF_LogicalPageEnd(pdev, 1), 1);
    EXPECT_EQ(pdev->pdmDataCount, 0u);
    EXPECT_EQ(pdev->dwBitmapCount, 0u);
    EXPECT_EQ(pdev->dwBrushChanged, 7u);     // a job-long counter
}

struct Released {
    // Releases the context before deleting the PDEV. Instances from a reset are not wrapped in a
    // Sheet, so nothing else would release it.
    void operator()(PDEV* p) const
    {
        Sheet::release(p);
        delete p;
    }
};
using Instance = std::unique_ptr<PDEV, Released>;

TEST(JobEnd, BookletStyleFourIsPaddedToWholeSheetsOfFourPages)
{
    NupJob job(1, 5);
    job.pdev->enviro.priv.wDocStyle = 4;
    EXPECT_EQ(job.pdev->wPhysPageCount, 5);
    // Five pages need two sheets of four, so closing adds three and the count reaches 8.
    EXPECT_EQ(DLCMF_CloseJob(job.pdev.get(), 1), TRUE);
    EXPECT_EQ(job.pdev->wPhysPageCount, 8);
    EXPECT_EQ(job.pdev->pDisplayList, nullptr);
}

TEST(ResetTransfer, PagesPerSheetChangedInMidSheetSendsTheSheetAndRoundsThePageCountUp)
{
    NupJob job(4, 2);
    DLCMF_CONTEXT* oldContext = job.pdev->pDisplayList;
    // The plain pointer is moved into an Instance, whose deleter also releases the context the new
    // instance received.
    Instance fresh(job.reset([](Enviro& e) { e.priv.dwPagesPerSheet = 2; }).release());
    // Two of four places were used when the layout changed; the logical count goes from 2 to 4, as
    // if the sheet had been filled, while the sheet count stays at 1.
    EXPECT_EQ(fresh->wLogicalPage, 4);
    EXPECT_EQ(fresh->wPhysPageCount, 1);
    ASSERT_NE(fresh->pDisplayList, nullptr);
    EXPECT_NE(fresh->pDisplayList, oldContext);
    EXPECT_EQ(job.pdev->pDisplayList, nullptr);
    // The new context has no command buffer yet, so no sheet is open until the next page start.
    EXPECT_EQ(fresh->pDisplayList->block(DlBlock::MetaCommand).pFirst, nullptr);
    // The next page starts a new sheet on the new instance.
    EXPECT_EQ(DLCMF_LogicalPageStart(fresh.get()), 1);
    EXPECT_EQ(fresh->wPhysPageCount, 2);
}

TEST(ResetTransfer, OrientationAloneKeepsATwoUpSheetGoing)
{
    NupJob job(2, 1);
    DLCMF_CONTEXT* context = job.pdev->pDisplayList;
    Instance fresh(job.reset([](Enviro& e) { e.dmPublic.dmOrientation = 2; }).release());
    // The same context moves over with its command buffer, so the half-filled sheet stays open.
    // The next page is the second logical page on the same first sheet.
    EXPECT_EQ(fresh->pDisplayList, context);
    EXPECT_NE(context->block(DlBlock::MetaCommand).pFirst, nullptr);
    EXPECT_EQ(DLCMF_LogicalPageStart(fresh.get()), 1);
    EXPECT_EQ(fresh->wLogicalPage, 2);
    EXPECT_EQ(fresh->wPhysPageCount, 1);
}

TEST(ResetTransfer, BookletSwitchedOnEndsTheOldJob)
{
    // The booklet change has to end the job both alone and together with a change of paper.
    for (bool paperToo : {false, true}) {
        NupJob job(1, 2);
        Instance fresh(job.reset(paperToo ? [](Enviro& e) {
            e.priv.wDocStyle = 3;
            e.dmPublic.dmPaperSize = 11;
        } : [](Enviro& e) { e.priv.wDocStyle = 3; }).release());
        EXPECT_EQ(job.pdev->pDisplayList, nullptr);
        EXPECT_EQ(fresh->pDisplayList, nullptr);
        // The flag is off and no context was handed over, so the new instance must be opened like
        // a new job.
        EXPECT_FALSE(fresh->flPageState & kJobStarted);
        // The new instance opens its own job at the next document start.
        EXPECT_EQ(DLCMF_OpenJob(fresh.get()), 1);
        EXPECT_EQ(DLCMF_LogicalPageStart(fresh.get()), 1);
    }
}

TEST(ResetTransfer, AJobStartedAgainBeforeItsFirstPageReplacesTheContextItWasHanded)
{
    NupJob job(1, 0);
    Instance fresh(job.reset([](Enviro& e) { e.priv.dwPagesPerSheet = 4; }).release());
    ASSERT_NE(fresh->pDisplayList, nullptr);
    EXPECT_EQ(fresh->wLogicalPage, 0);
    // The document start on the new instance opens its job afresh (a leak would end the run here).
    EXPECT_EQ(DLCMF_OpenJob(fresh.get()), 1);
    EXPECT_EQ(DLCMF_LogicalPageStart(fresh.get()), 1);
}

TEST(ResetTransfer, WithoutAJobTheStateIsCopiedAndNothingIsPlaced)
{
    Sheet s;
    // With the flag off, the transfer takes the path for an instance without a running job.
    s.pdev->flPageState &= ~kJobStarted;
    s.pdev->lPageOrgX = 1234;
    Instance fresh(resetInstance(*s.pdev, [](Enviro& e) { e.priv.dwPagesPerSheet = 4; }).release());
    // A value unlike 1234, to show that the transfer overwrites it.
    fresh->lPageOrgX = 99;
    ASSERT_EQ(DLCMF_ResetTransfer(fresh.get(), s.pdev.get()), 1);
    EXPECT_EQ(fresh->lPageOrgX, 1234);
    EXPECT_FALSE(s.pdev->flPageState & kResetInJob);
    EXPECT_EQ(s.pdev->pDisplayList, nullptr);
    // An old instance with orientation 0 is refused, and so is a null new instance.
    s.pdev->wOrientation = 0;
    EXPECT_EQ(DLCMF_ResetTransfer(fresh.get(), s.pdev.get()), 0);
    EXPECT_EQ(DLCMF_ResetTransfer(nullptr, s.pdev.get()), 0);
}

TEST(PageBorder, FramesEveryNupPageInsideTheSheet)
{
    for (int n : {1, 2, 4, 6, 8, 9, 16}) {
        NupJob job(n, 0);
        job.pdev->enviro.priv.dwPageBorder = 1;
        const LONG Sw = job.pdev->SheetForm.wPrintWidth, Sh = job.pdev->SheetForm.wPrintHeight;
        ASSERT_EQ(DLCMF_LogicalPageStart(job.pdev.get()), 1);
        DLCMF_DrawPageBorder(job.pdev.get());
        // Counts the bars of the frame, each one at the command where it begins.
        int bars = 0;
        for (int band = 0; band < job.pdev->pDisplayList->wBandCount; ++band)
            for (const auto& cmd : job.commands(band, meta::MCMD_OP_RECTANGLE)) {
                const LONG x = ps::le16(cmd.data() + 4), w = ps::le16(cmd.data() + 6);
                // Byte 3 is the height less one, so adding 1 gives the exclusive bottom edge that
                // is compared with the printable height.
                const LONG top = band * job.pdev->wBandHeight + cmd[2], bottom = top + cmd[3] + 1;
                EXPECT_TRUE(x >= 0 && x + w <= Sw && bottom <= Sh) << n << "-up: " << x << "+" << w << " at " << top;
                if (cmd[2] == 0 && band > 0)
                    continue;   // the rest of a bar split at a band boundary
                ++bars;
            }
        // A page that has the sheet to itself gets no frame; the N-up layouts get four bars for
        // the page just started.
        EXPECT_EQ(bars, n == 1 ? 0 : 4) << n << "-up";
        DLCMF_LogicalPageEnd(job.pdev.get(), 1);
    }
}

}  // namespace

// The sheets here are never handed on: until the job pipeline is linked in, these stand in for it.
namespace driver {
// A weak definition gives way to an ordinary one at link time, so these can stay when the real
// functions are linked in.
__attribute__((weak)) BOOL PM_AddAPage(PDEV*, HANDLE, const PageHandOff&) { return TRUE; }
__attribute__((weak)) BOOL PM_SendBlankPage(PDEV* pdev)
{
    // A blank page still starts and ends a logical page, so the page counters move on as they
    // would for a drawn one.
    DLCMF_LogicalPageStart(pdev);
    return DLCMF_LogicalPageEnd(pdev, 1);
}
__attribute__((weak)) BOOL PM_CloseJob(PDEV*, HANDLE) { return TRUE; }
}  // namespace driver
