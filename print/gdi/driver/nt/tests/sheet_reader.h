// Test-only reader of the open sheet of a display list: the commands of each band, the data blocks, and
// the bitmaps painted back onto a canvas by the renderer's sampling rule, so that placement faults show.
#pragma once

#include <cmath>
#include <set>
#include <utility>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/endian.h"
#include "meta_dump.h"
#include "dl_context.h"
#include "mcmd.h"
#include "pdev.h"
#include "render/meta_records.h"

namespace sheet {

// Copies the open sheet out of the driver's display list and decodes it, so that a test can check
// commands, records and pixels. read() flattens the linked command chunks and block pieces into a
// View, which owns its bytes. The other functions work from that View alone: they follow the
// offsets that commands carry into the blocks, or walk a block from its tag on. paint() builds on
// bitmaps() and needs the band height, because vertical positions are stored relative to the band.
struct View {
    std::vector<std::vector<driver::MCMD_RECORD>> bands;
    // The tag is kept so that a command's offset indexes the vector directly.
    std::vector<uint8_t> blocks[driver::kDlBlockCount];     // DlBlock order, tag included

    const std::vector<uint8_t>& block(driver::DlBlock b) const { return blocks[static_cast<int>(b)]; }
    int count(uint8_t opcode) const
    {
        // A first byte of 0x80 or above counts as TEXT whatever its lower bits are; other opcodes
        // must match the byte exactly.
        int n = 0;
        for (const auto& band : bands)
            for (const auto& c : band)
                n += c[0] == opcode || (opcode == meta::MCMD_OP_TEXT && c[0] >= 0x80);
        return n;
    }
};

inline View read(const driver::PDEV& pdev)
{
    View v;
    const driver::DLCMF_CONTEXT* ctx = driver::displayList(&pdev);
    // Without a display list the view has no bands at all, so check its size before indexing
    // bands.
    if (!ctx)
        return v;
    for (int b = 0; b < ctx->wBandCount; ++b) {
        v.bands.emplace_back();
        // Chunks are followed in chain order, which keeps the commands in the order they were
        // issued; paint() relies on that where bitmaps overlap.
        for (const driver::DLCMF_CMDCHUNK* c = ctx->Bands[b].pFirstChunk; c; c = c->pNext)
            for (int i = 0; i < c->wCount; ++i) {
                driver::MCMD_RECORD r;
                std::memcpy(r.data(), c->Commands[i], r.size());
                v.bands.back().push_back(r);
            }
    }
    for (int i = 0; i < driver::kDlBlockCount; ++i) {
        const driver::DLCMF_BLOCK& blk = ctx->Blocks[i];
        // dwUsed covers the first buffer only. The linked pieces continue it, and joining them in
        // chain order makes offsets past the first buffer come out right.
        v.blocks[i].assign(blk.pFirst, blk.pFirst + blk.dwUsed);
        for (const driver::DLCMF_PIECE* p = blk.pHead; p; p = p->pNext)
            v.blocks[i].insert(v.blocks[i].end(), p->pData, p->pData + p->dwSize);
    }
    return v;
}

// One BITBLT command joined with the record header it points to: band and kind come from the
// command, the rest from the header. y counts from the top of the band.
struct Entry {
    int band;
    uint8_t kind;
    uint32_t offset;
    uint16_t x, y, width, height, units, rows, kindWord, colorFlag;
    uint32_t one, zero, dataSize;
    float scaleX, scaleY, startX, startY;
    const uint8_t* data;
};

// Entries point into the view's blocks: the view must outlive them.
std::vector<Entry> bitmaps(View&&) = delete;
inline std::vector<Entry> bitmaps(const View& v)
{
    using bb = meta::BitBltRecord;
    // There is one entry per command, not per record, so a record placed in two bands appears
    // twice with the same offset.
    std::vector<Entry> out;
    const auto& data = v.block(driver::DlBlock::BitBlt);
    for (size_t b = 0; b < v.bands.size(); ++b)
        for (const auto& c : v.bands[b]) {
            if (c[0] != meta::MCMD_OP_BITBLT)
                continue;
            const uint32_t off = ps::le32(c.data() + 4);
            const uint8_t* h = data.data() + off;
            // The values are matched by position, so this order must follow the declaration order
            // of Entry.
            out.push_back({static_cast<int>(b), c[1], off, bb::wX::read(h), bb::wY::read(h), bb::wWidth::read(h),
                           bb::wHeight::read(h), bb::wUnits::read(h), bb::wRows::read(h), bb::wKindWord::read(h),
                           bb::wColorFlag::read(h), bb::dwColorOne::read(h), bb::dwColorZero::read(h),
                           bb::dwDataSize::read(h), bb::fScaleX::read(h), bb::fScaleY::read(h), bb::fStartX::read(h),
                           bb::fStartY::read(h), h + bb::size});
        }
    return out;
}

// A sheet of 0x00RRGGBB pixels; kUnpainted where no bitmap reached.
inline constexpr uint32_t kUnpainted = 0xFF000000;
// Pixels are stored row by row. Painted values are masked to 24 bits, so painted black (0) stays
// distinct from kUnpainted. at() expects coordinates inside the canvas.
struct Canvas {
    int width, height;
    std::vector<uint32_t> px;
    Canvas(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h, kUnpainted) {}
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Exchanges the lowest and third bytes and drops the top one: 0x00112233 becomes 0x00332211.
inline uint32_t rgbFromBgr(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Each entry's destination pixel (i, j) samples source unit floor(startX + i * scaleX) of stored row
// floor(startY + j * scaleY).
inline void paint(const View& v, int bandHeight, Canvas& canvas)
{
    for (const Entry& e : bitmaps(v)) {
        // Mono rows are padded to 16 bits, so 17 units take 4 bytes; byte-mono rows take units /
        // 8, and colour rows 3 bytes per unit.
        const size_t rowBytes = e.kind == meta::BITBLT_KIND_MONO ? ((e.units + 15) / 16) * 2
                                : e.kind == meta::BITBLT_KIND_MONO_BYTES ? e.units / 8
                                                                         : static_cast<size_t>(e.units) * 3;
        for (int j = 0; j < e.height; ++j) {
            const int row = static_cast<int>(std::floor(e.startY + j * e.scaleY));
            if (row < 0 || row >= e.rows)
                continue;
            const uint8_t* r = e.data + row * rowBytes;
            for (int i = 0; i < e.width; ++i) {
                const int col = static_cast<int>(std::floor(e.startX + i * e.scaleX));
                if (col < 0 || col >= e.units)
                    continue;
                uint32_t c;
                if (e.kind == meta::BITBLT_KIND_RGB) {
                    // The first stored byte lands in the low, blue end of the canvas value.
                    c = r[3 * col] | (r[3 * col + 1] << 8) | (r[3 * col + 2] << 16);
                } else {
                    // The leftmost pixel is the high bit: column 10 is bit 5 of byte 1.
                    const bool bit = (r[col / 8] >> (7 - col % 8)) & 1;
                    c = bit ? e.one : e.zero;
                    if (e.kind == meta::BITBLT_KIND_MONO_BYTES)
                        c = rgbFromBgr(c);
                }
                const int x = e.x + i, y = e.band * bandHeight + e.y + j;
                if (x >= 0 && x < canvas.width && y >= 0 && y < canvas.height)
                    canvas.px[static_cast<size_t>(y) * canvas.width + x] = c & 0xFFFFFF;
            }
        }
    }
}

// Every device pixel the sheet's pixels, spans and rectangles cover, as (x, y).
using Pixels = std::set<std::pair<int, int>>;
inline Pixels coverage(const View& v, int bandHeight)
{
    Pixels out;
    const auto& graph = v.block(driver::DlBlock::Graph);
    for (size_t b = 0; b < v.bands.size(); ++b) {
        const int top = static_cast<int>(b) * bandHeight;
        for (const auto& c : v.bands[b]) {
            // This is an offset only for pixel and scanline commands; a rectangle keeps its x and
            // width in the same four bytes.
            const uint32_t off = ps::le32(c.data() + 4);
            size_t fault = 0;
            if (c[0] == meta::MCMD_OP_PIXEL) {
                std::vector<pmdump::Pixel> px;
                pmdump::decodePixelList(std::span(graph).subspan(off, ps::le16(c.data() + 2)), c[1], px, fault);
                for (const auto& p : px)
                    out.insert({p.x, top + p.y});
            } else if (c[0] == meta::MCMD_OP_SCANLINE0 || c[0] == meta::MCMD_OP_SCANLINE1) {
                std::vector<pmdump::Span> spans;
                if (c[0] == meta::MCMD_OP_SCANLINE0) {
                    pmdump::decodeSpanColumn(std::span(graph).subspan(off, ps::le16(c.data() + 2)), c[1], spans, fault);
                } else {
                    const int perLine = c[2] + 1, lines = c[3] + 1;
                    for (int l = 0; l < lines; ++l)
                        for (int i = 0; i < perLine; ++i) {
                            const uint8_t* e = graph.data() + off + 4 * (l * perLine + i);
                            spans.push_back({c[1] + l, static_cast<int16_t>(ps::le16(e)), static_cast<int16_t>(ps::le16(e + 2))});
                        }
                }
                // The right edge is exclusive: 10 to 13 covers 10, 11 and 12.
                for (const auto& s : spans)
                    for (int x = s.left; x < s.right; ++x)
                        out.insert({x, top + s.y});
            } else if (c[0] == meta::MCMD_OP_RECTANGLE) {
                const int x = ps::le16(c.data() + 4), w = ps::le16(c.data() + 6);
                for (int y = c[2]; y <= c[2] + c[3]; ++y)
                    for (int i = 0; i < w; ++i)
                        out.insert({x + i, top + y});
            }
        }
    }
    return out;
}

struct Brush {
    uint32_t colorA, colorB;
    uint16_t width, height, rowBytes;
    std::vector<uint8_t> rows;
};

inline std::vector<Brush> brushes(const View& v)
{
    namespace br = meta::brush;
    std::vector<Brush> out;
    const auto& d = v.block(driver::DlBlock::ColorRop);
    // Brush records follow each other without gaps, so each length comes from its own head: height
    // 8 with 2 bytes per row means 16 bytes of rows. The walk ends when no whole head is left.
    for (size_t at = meta::kTagSize; at + meta::brush::kHeadSize <= d.size();) {
        const uint8_t* h = d.data() + at;
        Brush b{ps::le32(h + br::dwForeground), ps::le32(h + br::dwBackground), ps::le16(h + br::wWidth),
                ps::le16(h + br::wHeight), ps::le16(h + br::wRowBytes), {}};
        const size_t n = static_cast<size_t>(b.height) * b.rowBytes;
        b.rows.assign(h + meta::brush::kHeadSize, h + meta::brush::kHeadSize + n);
        out.push_back(std::move(b));
        at += meta::brush::kHeadSize + n;
    }
    return out;
}

}  // namespace sheet
