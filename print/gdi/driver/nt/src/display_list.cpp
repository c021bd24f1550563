// The display list's command and data writers: per-band command chunks with their cost, the colour
// rules, the four data blocks, the band destination marks and rectangles.
#include "display_list.h"

#include <algorithm>
#include <cstring>

#include "base/endian.h"
#include "dl_context.h"
#include "dl_frame.h"
#include "memory/global_memory.h"

namespace driver {
namespace {

// Cost of a command in its band: n x multiplier + addend by opcode. The renderer uses the band cost
// to decide how it rasterises a band; n is the writer's own count (pixels, span words, glyph words).
DWORD commandCost(BYTE opcode, int n)
{
    const auto count = static_cast<DWORD>(std::max(n, 0));
    switch (opcode) {
    case meta::MCMD_OP_COLOR_ROP: return count + 200;
    case meta::MCMD_OP_BITBLT: return count * 4 + 4500;
    case meta::MCMD_OP_PIXEL:
    case meta::MCMD_OP_SCANLINE0:
    case meta::MCMD_OP_SCANLINE1:
    case meta::MCMD_OP_VERTLINE:
    case meta::MCMD_OP_RECTANGLE: return count + 400;
    default: return count * 2 + 200;
    }
}

// An opaque white fill: what applications paint the page background with before drawing.
bool isWhiteArea(BYTE rop, BYTE background, DWORD color) { return color == 0xFFFFFF && rop == 0xE2 && background == 2; }

bool bandInRange(const DLCMF_CONTEXT* ctx, int band) { return ctx && band >= 0 && band < ctx->wBandCount; }

bool isGrey(DWORD color)
{
    const BYTE r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return r == g && g == b;
}

DLCMF_CMDCHUNK* newChunk() { return static_cast<DLCMF_CMDCHUNK*>(GlobalAlloc(GPTR, sizeof(DLCMF_CMDCHUNK))); }

// Appends data to a block; its offset, or 0 when the bytes could not be stored (no command may then
// point at them).
DWORD appendData(DLCMF_BLOCK& block, const void* bytes, DWORD length)
{
    const DWORD offset = blockOffset(block);
    return DLCMF_WriteBlock(block, bytes, length) ? offset : 0;
}

// Where a BitBlt or Graph data write lands, and the band it is charged to.
DLCMF_BAND* chargedBand(PDEV* pdev, int band)
{
    DLCMF_CONTEXT* ctx = displayList(pdev);
    return bandInRange(ctx, band) ? &ctx->Bands[band] : nullptr;
}

}  // namespace

int DLCMF_PutCmd(int band, const MCMD_RECORD& command, int n, DLCMF_CONTEXT* ctx)
{
    if (!bandInRange(ctx, band))
        return 0;
    DLCMF_BAND& b = ctx->Bands[band];
    if (!b.pFirstChunk) {
        b.pFirstChunk = b.pLastChunk = newChunk();
        if (!b.pFirstChunk)
            return 0;
    } else if (b.pLastChunk->wCount >= kChunkCommands) {
        DLCMF_CMDCHUNK* chunk = newChunk();
        if (!chunk)
            return 0;
        b.pLastChunk->pNext = chunk;
        b.pLastChunk = chunk;
    }
    const BYTE opcode = command[0];
    ++ctx->dwPageCmdCount;
    const DWORD cost = commandCost(opcode, n);
    if (opcode == meta::MCMD_OP_COLOR_ROP && ctx->dwPageCmdCount == 1) {
        ctx->byFirstRop = command[1];
        ctx->byFirstBk = command[3];
        ctx->dwFirstColor = ps::le32(command.data() + 4);
        // A white background fill does not count as drawing yet.
        if (isWhiteArea(ctx->byFirstRop, ctx->byFirstBk, ctx->dwFirstColor))
            ctx->dwPageCmdCount = 0;
    }
    if (opcode == meta::MCMD_OP_RECTANGLE && ctx->dwPageCmdCount == 1 &&
        isWhiteArea(ctx->byFirstRop, ctx->byFirstBk, ctx->dwFirstColor)) {
        // The page is white already: a white rectangle before anything else is drawn is left out.
        ctx->dwPageCmdCount = 0;
        return 1;
    }
    b.dwCost += cost;
    std::memcpy(b.pLastChunk->Commands[b.pLastChunk->wCount++], command.data(), command.size());
    b.dwBytes += meta::kCommandSize;
    return 1;
}

int DLCMF_PutColorRop(PDEV* pdev, int band, const MCMD_RECORD& command, int n)
{
    DLCMF_CONTEXT* ctx = displayList(pdev);
    if (!bandInRange(ctx, band) || command[0] != meta::MCMD_OP_COLOR_ROP)
        return 0;
    MCMD_RECORD cmd = command;
    const BYTE rop = cmd[1];
    const DWORD color = ps::le32(cmd.data() + 4);
    const bool text = n == -1;
    // Some applications draw a transparent image as XOR fill, black (or brush) fill, XOR fill; the
    // renderer needs the middle fill told apart, so it goes out with the marked-fill background.
    if (rop == 0x6A || rop == 0x66) {
        if (ctx->lXorRun == 0)
            ctx->lXorStep = 1;
        ctx->lXorRun += ctx->lXorStep;
    } else {
        ctx->lXorStep = 0;
    }
    bool marked = false;
    if ((color == 0 || isBrushReference(color)) && ctx->lXorRun > 0 && ctx->lXorStep == 0 && !text) {
        ctx->lXorStep = -1;
        cmd[3] = MCMD_BK_MARKED_FILL;
        marked = true;
    } else if (ctx->lXorStep == 0 && ctx->lXorRun != 0) {
        ctx->lXorRun = 0;
    }
    if (!marked && cmd[3] == MCMD_BK_TRANSPARENT)
        ctx->byBandDest[band] = 1;
    DLCMF_BAND& b = ctx->Bands[band];
    if (b.byLastRop == cmd[1] && b.byLastBk == cmd[3] && b.dwLastColor == color)
        return 0;
    b.byLastRop = cmd[1];
    b.byLastBk = cmd[3];
    b.dwLastColor = color;
    return DLCMF_PutCmd(band, cmd, text ? 0 : n, ctx);
}

DWORD DLCMF_PutBitBltData(PDEV* pdev, int band, const void* bytes, DWORD length, BOOL headerFlag)
{
    DLCMF_BAND* b = chargedBand(pdev, band);
    if (!b)
        return 0;
    DLCMF_CONTEXT* ctx = displayList(pdev);
    const DWORD offset = appendData(ctx->block(DlBlock::BitBlt), bytes, length);
    if (!offset)
        return 0;
    b->dwBytes += length;
    b->dwCost += length * 4 / 50;
    // A record head tells whether the page still prints in greys: two-colour entries by their colours,
    // colour rows always count as colour.
    using E = meta::BitBltRecord;
    if (headerFlag && length >= E::dwColorZero::end) {
        const auto* head = static_cast<const BYTE*>(bytes);
        const bool twoColour = length >= E::wKindWord::end && E::wKindWord::read(head) == 2;
        if (!twoColour || !isGrey(E::dwColorOne::read(head)) || !isGrey(E::dwColorZero::read(head)))
            ctx->dwPageStarted = 0;
    }
    return offset;
}

DWORD DLCMF_PutGraphData(PDEV* pdev, int band, const void* bytes, DWORD length)
{
    DLCMF_BAND* b = chargedBand(pdev, band);
    if (!b)
        return 0;
    const DWORD offset = appendData(displayList(pdev)->block(DlBlock::Graph), bytes, length);
    if (offset) {
        b->dwBytes += length;
        b->dwCost += 2 * length;
    }
    return offset;
}

DWORD DLCMF_PutColorRopData(PDEV* pdev, int, const void* bytes, DWORD length, BOOL headerFlag)
{
    DLCMF_CONTEXT* ctx = displayList(pdev);
    if (!ctx || ctx->wBandCount == 0)
        return 0;
    const DWORD offset = appendData(ctx->block(DlBlock::ColorRop), bytes, length);
    if (!offset)
        return 0;
    ctx->Bands[0].dwBytes += length;
    if (headerFlag && length >= 8) {
        const auto* head = static_cast<const BYTE*>(bytes);
        if (!isGrey(ps::le32(head)) || !isGrey(ps::le32(head + 4)))
            ctx->dwPageStarted = 0;
    }
    return offset;
}

DWORD DLCMF_PutFontData(PDEV* pdev, int, const void* bytes, DWORD length)
{
    DLCMF_CONTEXT* ctx = displayList(pdev);
    if (!ctx || ctx->wBandCount == 0)
        return 0;
    const DWORD offset = appendData(ctx->block(DlBlock::Font), bytes, length);
    if (offset)
        ctx->Bands[0].dwBytes += length;
    return offset;
}

BYTE* DLCMF_ReserveBitBltData(PDEV* pdev, int band, DWORD length, DWORD* offset)
{
    DLCMF_BAND* b = chargedBand(pdev, band);
    if (!b || !length)
        return nullptr;
    DLCMF_BLOCK& block = displayList(pdev)->block(DlBlock::BitBlt);
    *offset = blockOffset(block);
    BYTE* at = DLCMF_ReserveBlock(block, length);
    if (!at)
        return nullptr;
    b->dwBytes += length;
    b->dwCost += length * 4 / 50;
    return at;
}

DWORD DLCMF_PutBitBltRows(PDEV* pdev, int band, const BYTE* source, DWORD length, int rows, int, LONG stride,
                          DWORD rowLength)
{
    DLCMF_BAND* b = chargedBand(pdev, band);
    if (!b || !source)
        return 0;
    DLCMF_BLOCK& block = displayList(pdev)->block(DlBlock::BitBlt);
    const DWORD offset = blockOffset(block);
    BYTE* piece = DLCMF_AppendPiece(block, length);
    if (!piece)
        return 0;
    // Rows straight from the caller's bitmap, which may run bottom-up (negative stride); rows that
    // follow each other without padding go in one copy.
    DWORD at = 0;
    if (stride == static_cast<LONG>(rowLength) && rows > 0) {
        at = static_cast<DWORD>(std::min<uint64_t>(length, uint64_t{rowLength} * static_cast<uint64_t>(rows)));
        std::memcpy(piece, source, at);
    } else {
        for (int r = 0; r < rows && at < length; ++r) {
            const DWORD n = std::min(rowLength, length - at);
            std::memcpy(piece + at, source + static_cast<ptrdiff_t>(r) * stride, n);
            at += n;
        }
    }
    std::memset(piece + at, 0, length - at);   // a length beyond the rows given reads as zeros
    b->dwBytes += length;
    b->dwCost += length * 4 / 50;
    return offset;
}

void DLCMF_MarkBandRop2(PDEV* pdev, int band, DWORD rop2)
{
    DLCMF_CONTEXT* ctx = displayList(pdev);
    if (!bandInRange(ctx, band))
        return;
    // Black, no-op (as the destination), copy pen and white leave the destination unread.
    switch (rop2 & 0xFF) {
    case 0: case 3: case 10: case 12: case 15: return;
    default: ctx->byBandDest[band] = 1;
    }
}

void DLCMF_MarkBandRop3(PDEV* pdev, int band, DWORD rop3)
{
    DLCMF_CONTEXT* ctx = displayList(pdev);
    if (!bandInRange(ctx, band))
        return;
    switch (rop3 & 0xFF) {
    case 0x00: case 0xCC: case 0xFF: return;
    default: ctx->byBandDest[band] = 1;
    }
}

void widenDrawn(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom)
{
    RECTL& r = pdev->rclDrawn;
    r.left = std::min(r.left, left);
    r.top = std::min(r.top, top);
    r.right = std::max(r.right, right);
    r.bottom = std::max(r.bottom, bottom);
}

BYTE fillRop(const PDEV* pdev, DWORD color, BYTE mix, bool transparent, BYTE* flags)
{
    *flags = 0;
    if (pdev->flPageState & kWatermarkDrawing) {
        *flags = kColorFlagWatermark;
        return kWatermarkRop;
    }
    const BYTE rop = mixToRop(mix);
    return isBrushReference(color) && brushKind(color) == 2 && transparent ? transparentBrushRop(rop) : rop;
}

DWORD markOfMix(const PDEV* pdev, BYTE mix)
{
    return pdev->flPageState & kWatermarkDrawing ? kWatermarkRop : static_cast<DWORD>(mix - 1);
}

void GX_PutRectangle(PDEV* pdev, DWORD color, const BYTE* mix, LONG x, LONG y, LONG width, LONG height)
{
    if (pdev->wOrientation) {
        FlushScanline(pdev);
        GX_FlushPixels(pdev);
    }
    DLCMF_CONTEXT* ctx = displayList(pdev);
    const LONG bandHeight = bandHeightOf(*pdev);
    if (!mix || !ctx)
        return;
    // The command holds unsigned page positions: what lies above or left of the sheet is not drawn.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min<LONG>(width, 0xFFFF - x);
    if (width <= 0 || height <= 0 || x > 0xFFFF)
        return;
    BYTE flags = 0;
    const BYTE rop = fillRop(pdev, color, mix[0], ps::le16(mix + 2) == 1, &flags);
    const MCMD_RECORD colorCmd = mcmdColorRop(rop, flags, mix[2], color);
    const DWORD words = static_cast<DWORD>(((x + width - 1) >> 5) - (x >> 5) + 1);
    const LONG top = y, bottom = y + height;
    for (LONG at = y, left = height; left > 0;) {
        const int band = static_cast<int>(at / bandHeight);
        if (band >= ctx->wBandCount)
            break;
        const LONG line = at % bandHeight;
        const LONG lines = std::min(left, bandHeight - line);
        DLCMF_MarkBandRop2(pdev, band, markOfMix(pdev, mix[0]));
        DLCMF_PutColorRop(pdev, band, colorCmd, 0);
        DLCMF_PutCmd(band, mcmdRectangle(static_cast<uint8_t>(line), lines, static_cast<uint16_t>(x),
                                         static_cast<uint16_t>(width)),
                     static_cast<int>((words + 4) * lines), ctx);
        at += lines;
        left -= lines;
    }
    widenDrawn(pdev, x, top, x + width, bottom);
}

}  // namespace driver
