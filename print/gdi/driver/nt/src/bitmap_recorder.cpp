// The unscaled and scaled bitmap recorders, each upright and turned either way with the page.
#include "bitmap_recorder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "base/endian.h"
#include "ddi/engine.h"
#include "display_list.h"
#include "pdev.h"
#include "render/meta_records.h"
#include "transforms.h"

namespace driver {
namespace {

using bb = meta::BitBltRecord;

using Scratch = std::unique_ptr<BYTE[]>;

Scratch allocScratch(size_t bytes)
{
    return Scratch(new (std::nothrow) BYTE[bytes ? bytes : 1]());
}

int bandHeight(const PDEV& pdev) { return pdev.wBandHeight > 0 ? pdev.wBandHeight : 256; }

bool printsInColour(const PDEV& pdev) { return pdev.enviro.dmPublic.dmColor != 1; }

struct Header {
    std::array<BYTE, meta::kBitBltHeadSize> b{};
    template <typename Field, typename Value>
    void set(Value v)
    {
        Field::write(b.data(), static_cast<typename Field::type>(v));
    }
};

// The band's colour and ROP: the transfer's ROP3, or the watermark form while the watermark is drawn.
void putColorRop(PDEV& pdev, int band, BYTE rop3, DWORD operand)
{
    const bool watermark = pdev.flPageState & kWatermarkDrawing;
    const MCMD_RECORD cmd = mcmdColorRop(watermark ? kWatermarkRop : rop3, watermark ? kColorFlagWatermark : 0, 0, operand);
    DLCMF_MarkBandRop3(&pdev, band, cmd[1]);
    DLCMF_PutColorRop(&pdev, band, cmd, 0);
}

void putBitBltCmd(PDEV& pdev, int band, BYTE kind, DWORD offset, DWORD cost)
{
    if (!pdev.pDisplayList)
        return;
    DLCMF_PutCmd(band, mcmdBitBlt(kind, offset), static_cast<int>(cost), pdev.pDisplayList);
}

DWORD wordCost(LONG left, LONG right, LONG lines) { return static_cast<DWORD>(((right >> 5) - (left >> 5) + 5) * lines); }

// ---- Unscaled recording

// The turn in tiles, so that both the reads and the writes stay within a few cache lines. Turns the w
// source columns from column `column` on.
template <bool Clockwise>
void turnRows(const BYTE* src, ptrdiff_t srcStride, int column, int w, int h, int pixelBytes, BYTE* dst,
              ptrdiff_t dstStride)
{
    if (pixelBytes == 0) {
        for (int k = 0; k < w; ++k) {
            const int col = column + (Clockwise ? k : w - 1 - k);
            BYTE* o = dst + k * dstStride;
            for (int j = 0; j < h; ++j) {
                const int r = Clockwise ? h - 1 - j : j;
                if ((src[r * srcStride + col / 8] >> (7 - col % 8)) & 1)
                    o[j / 8] |= static_cast<BYTE>(0x80 >> (j % 8));
            }
        }
        return;
    }
    constexpr int kTile = 32;
    for (int j0 = 0; j0 < h; j0 += kTile) {
        const int j1 = std::min(h, j0 + kTile);
        for (int k0 = 0; k0 < w; k0 += kTile) {
            const int k1 = std::min(w, k0 + kTile);
            for (int k = k0; k < k1; ++k) {
                const int col = column + (Clockwise ? k : w - 1 - k);
                BYTE* o = dst + k * dstStride;
                for (int j = j0; j < j1; ++j) {
                    const int r = Clockwise ? h - 1 - j : j;
                    const BYTE* p = src + r * srcStride + col * 3;
                    BYTE* q = o + j * 3;
                    q[0] = p[0], q[1] = p[1], q[2] = p[2];
                }
            }
        }
    }
}

// One unscaled entry on the device: rows of rowLen bytes for width x rows device pixels.
struct UnscaledEntry {
    LONG x;
    LONG line;              // first device line
    LONG width;             // device pixels per row
    LONG rows;              // device rows
    DWORD rowLen;
    BYTE kind;
    DWORD colorOne;
    DWORD colorZero;
};

// Where an entry's rows come from, band by band: straight from the caller's memory (stored as they
// are), or written by the recorder into the block in place (converted or turned), or none at all (a
// source without pixel memory: its rows are zeros).
struct UnscaledRows {
    const BYTE* direct = nullptr;   // the entry's first row in the caller's memory
    LONG stride = 0;
    // Writes `count` rows of the entry from row `first` on, rowLen bytes apart; null for zero rows.
    // The room it writes into is cleared first for 1-bit rows, whose fills only set bits.
    void (*fill)(const void* context, LONG first, LONG count, BYTE* out) = nullptr;
    const void* context = nullptr;
};

// Records the entry band by band: COLOR_ROP, the 44-byte head, the band's rows, the BITBLT command.
// False when the rows could not be stored (nothing more is recorded then).
bool recordUnscaled(PDEV& pdev, const UnscaledEntry& e, const UnscaledRows& source, BYTE rop3, DWORD operand)
{
    const int bh = bandHeight(pdev);
    Header h;
    h.set<bb::wX>(e.x);
    h.set<bb::wWidth>(e.width);
    h.set<bb::wUnits>(e.width);
    if (e.kind == meta::BITBLT_KIND_MONO) {
        h.set<bb::dwColorOne>(e.colorOne);
        h.set<bb::dwColorZero>(e.colorZero);
    }
    h.set<bb::fScaleX>(1.0f);
    h.set<bb::fScaleY>(1.0f);
    h.set<bb::wKindWord>(e.kind == meta::BITBLT_KIND_MONO ? 2 : 4);
    h.set<bb::wColorFlag>(e.kind == meta::BITBLT_KIND_RGB ? 1 : 0);

    LONG y = e.line, left = e.rows, first = 0;
    if (y < 0) {    // rows above the sheet are not kept
        left += y;
        first = -y;
        y = 0;
    }
    while (left > 0) {
        const LONG n = std::min<LONG>(left, bh - y % bh);
        const int band = y / bh;
        putColorRop(pdev, band, rop3, operand);
        h.set<bb::wY>(y % bh);
        h.set<bb::wHeight>(n);
        h.set<bb::wRows>(n);
        const DWORD bytes = static_cast<DWORD>(n) * e.rowLen;
        h.set<bb::dwDataSize>(bytes + meta::kBitBltHeadSize);
        const DWORD offset = DLCMF_PutBitBltData(&pdev, band, h.b.data(), meta::kBitBltHeadSize, TRUE);
        if (offset < meta::kTagSize)
            return false;
        bool stored = true;
        if (source.direct) {
            stored = DLCMF_PutBitBltRows(&pdev, band, source.direct + static_cast<ptrdiff_t>(first) * source.stride,
                                         bytes, n, 0, source.stride, e.rowLen) != 0;
        } else if (bytes) {
            DWORD at = 0;
            BYTE* out = DLCMF_ReserveBitBltData(&pdev, band, bytes, &at);
            if ((stored = out != nullptr)) {
                if (!source.fill || e.kind == meta::BITBLT_KIND_MONO)
                    std::memset(out, 0, bytes);
                if (source.fill)
                    source.fill(source.context, first, n, out);
            }
        }
        // A head whose rows are missing gets no command: nothing may point at data that is not there.
        if (!stored)
            return false;
        widenDrawn(&pdev, e.x, y, e.x + e.width, y + n);
        putBitBltCmd(pdev, band, e.kind, offset, wordCost(e.x, e.x + e.width, n));
        ++pdev.dwBitmapCount;
        y += n;
        left -= n;
        first += n;
    }
    return true;
}

// Converts rows sy.. and columns sx.. of the source into the renderer's forms, rows outStride apart:
// 1-bit rows with column sx in the top bit, or blue, green, red pixels. False for an unknown format.
bool convertRows(const PDEV& pdev, const GX_SRCBITMAP& src, const GX_SRCCOLORS& colors, ULONG format, XLATEOBJ* xlo,
                 LONG sx, LONG sy, LONG w, LONG h, BYTE* out, size_t outStride)
{
    if (format < BMF_1BPP || format > BMF_32BPP)
        return false;
    if (!src.pBits)
        return true;
    const bool swap = pdev.bSrcSwapRB;
    for (LONG r = 0; r < h; ++r) {
        const BYTE* row = src.pBits + static_cast<ptrdiff_t>(sy + r) * src.lStride;
        BYTE* o = out + r * outStride;
        switch (format) {
        case BMF_1BPP:
            GX_CopyBitRows(row, sx, w, o);
            break;
        case BMF_4BPP:
            for (LONG i = 0; i < w; ++i) {
                const LONG c = sx + i;
                const BYTE v = row[c / 2];
                const ULONG rgb = colors.pulXlate[(c & 1) ? (v & 0x0F) : (v >> 4)];
                o[0] = static_cast<BYTE>(rgb), o[1] = static_cast<BYTE>(rgb >> 8), o[2] = static_cast<BYTE>(rgb >> 16);
                o += 3;
            }
            break;
        case BMF_8BPP:
            for (LONG i = 0; i < w; ++i) {
                const ULONG rgb = colors.pulXlate[row[sx + i]];
                o[0] = static_cast<BYTE>(rgb), o[1] = static_cast<BYTE>(rgb >> 8), o[2] = static_cast<BYTE>(rgb >> 16);
                o += 3;
            }
            break;
        case BMF_16BPP:
            for (LONG i = 0; i < w; ++i) {
                const ULONG c = XLATEOBJ_iXlate(xlo, ps::le16(row + 2 * (sx + i)));
                const BYTE lo = static_cast<BYTE>(c), mid = static_cast<BYTE>(c >> 8), hi = static_cast<BYTE>(c >> 16);
                o[0] = swap ? hi : lo, o[1] = mid, o[2] = swap ? lo : hi;
                o += 3;
            }
            break;
        case BMF_24BPP:
        case BMF_32BPP: {
            const int step = format == BMF_24BPP ? 3 : 4;
            const BYTE* p = row + static_cast<ptrdiff_t>(sx) * step;
            if (!swap && step == 3) {
                std::memcpy(o, p, static_cast<size_t>(w) * 3);
                break;
            }
            for (LONG i = 0; i < w; ++i, p += step, o += 3)
                o[0] = swap ? p[2] : p[0], o[1] = p[1], o[2] = swap ? p[0] : p[2];
            break;
        }
        }
    }
    return true;
}

// The rows of an upright entry that need converting, converted straight into the block.
struct ConvertedRows {
    const PDEV* pdev;
    const GX_SRCBITMAP* src;
    const GX_SRCCOLORS* colors;
    ULONG format;
    XLATEOBJ* xlo;
    LONG sx, sy, w;
    DWORD rowLen;

    static void fill(const void* context, LONG first, LONG count, BYTE* out)
    {
        const auto& c = *static_cast<const ConvertedRows*>(context);
        convertRows(*c.pdev, *c.src, *c.colors, c.format, c.xlo, c.sx, c.sy + first, c.w, count, out, c.rowLen);
    }
};

int putBitmapUpright(PDEV& pdev, LONG x, LONG y, const GX_SRCBITMAP& src, LONG sx, LONG sy, LONG w, LONG h, BYTE rop3,
                     DWORD operand, const GX_SRCCOLORS& colors, ULONG format, XLATEOBJ* xlo)
{
    if (format < BMF_1BPP || format > BMF_32BPP)
        return 0;
    const bool mono = format == BMF_1BPP;
    const DWORD rowLen = mono ? static_cast<DWORD>((w + 15) / 16) * 2 : static_cast<DWORD>(w) * 3;
    SHORT tx = static_cast<SHORT>(x), ty = static_cast<SHORT>(y);
    GX_TransformPoint(pdev, tx, ty);
    const UnscaledEntry e{tx, ty, w, h, rowLen, mono ? meta::BITBLT_KIND_MONO : meta::BITBLT_KIND_RGB,
                          colors.dwColorOne, colors.dwColorZero};
    const ConvertedRows converted{&pdev, &src, &colors, format, xlo, sx, sy, w, rowLen};
    UnscaledRows rows;
    if (src.pBits && format == BMF_24BPP && !pdev.bSrcSwapRB) {
        // Blue, green, red already: the rows are stored as the caller holds them.
        rows.direct = src.pBits + static_cast<ptrdiff_t>(sy) * src.lStride + static_cast<ptrdiff_t>(sx) * 3;
        rows.stride = src.lStride;
    } else if (src.pBits) {
        rows.fill = ConvertedRows::fill;
        rows.context = &converted;
    }
    return recordUnscaled(pdev, e, rows, rop3, operand) ? 1 : 0;
}

// The rows of a turned entry: device row k is a source column, turned band by band straight into the
// block from the source (or its converted copy).
struct TurnedRows {
    const BYTE* rows;
    ptrdiff_t stride;
    int w, h;                   // of the source
    int pixelBytes;             // 0 for 1-bit pixels
    bool clockwise;
    DWORD rowLen;

    static void fill(const void* context, LONG first, LONG count, BYTE* out)
    {
        const auto& t = *static_cast<const TurnedRows*>(context);
        // Anticlockwise, device row k holds source column w - 1 - k; clockwise, column k.
        const int column = t.clockwise ? static_cast<int>(first) : t.w - static_cast<int>(first + count);
        if (t.clockwise)
            turnRows<true>(t.rows, t.stride, column, static_cast<int>(count), t.h, t.pixelBytes, out, t.rowLen);
        else
            turnRows<false>(t.rows, t.stride, column, static_cast<int>(count), t.h, t.pixelBytes, out, t.rowLen);
    }
};

int putBitmapTurned(PDEV& pdev, LONG x, LONG y, const GX_SRCBITMAP& src, LONG sx, LONG sy, LONG w, LONG h, BYTE rop3,
                    DWORD operand, const GX_SRCCOLORS& colors, ULONG format, XLATEOBJ* xlo)
{
    if (format < BMF_1BPP || format > BMF_32BPP)
        return 0;
    const bool mono = format == BMF_1BPP;
    const size_t srcLen = mono ? static_cast<size_t>((w + 31) / 32) * 4 : static_cast<size_t>(w) * 3;
    const DWORD rowLen = mono ? static_cast<DWORD>((h + 15) / 16) * 2 : static_cast<DWORD>(h) * 3;
    const bool acw = pdev.bAxesSwapped == 1;
    TurnedRows turned{nullptr, 0, static_cast<int>(w), static_cast<int>(h), mono ? 0 : 3, !acw, rowLen};
    Scratch conv;
    if (src.pBits) {
        // 24-bit rows that need no swap are turned straight from the source.
        turned.rows = src.pBits + static_cast<ptrdiff_t>(sy) * src.lStride + static_cast<ptrdiff_t>(sx) * 3;
        turned.stride = src.lStride;
        if (format != BMF_24BPP || pdev.bSrcSwapRB) {
            if (!(conv = allocScratch(srcLen * h)))
                return 0;
            convertRows(pdev, src, colors, format, xlo, sx, sy, w, h, conv.get(), srcLen);
            turned.rows = conv.get();
            turned.stride = static_cast<ptrdiff_t>(srcLen);
        }
    }
    SHORT tx = static_cast<SHORT>(x), ty = static_cast<SHORT>(y);
    GX_TransformPoint(pdev, tx, ty);
    const UnscaledEntry e{acw ? tx : tx - h + 1, acw ? ty - w + 1 : ty, h, w, rowLen,
                          mono ? meta::BITBLT_KIND_MONO : meta::BITBLT_KIND_RGB, colors.dwColorOne, colors.dwColorZero};
    UnscaledRows rows;
    if (src.pBits) {
        rows.fill = TurnedRows::fill;
        rows.context = &turned;
    }
    return recordUnscaled(pdev, e, rows, rop3, operand) ? 1 : 0;
}

// ---- Scaled recording

// floor as the scaled recorder takes it: truncation, after taking a little under one off values <= 0.
LONG floorOf(float v) { return v > 0 ? static_cast<LONG>(v) : static_cast<LONG>(v - 0.9999f); }

bool docNameMarksAi(const PDEV& pdev)
{
    const std::string_view name(pdev.szDocName, strnlen(pdev.szDocName, sizeof pdev.szDocName));
    return name.find(".ai") != std::string_view::npos || name.find(".AI") != std::string_view::npos;
}

bool intersect(RECTL& a, const RECTL& b)
{
    a.left = std::max(a.left, b.left);
    a.top = std::max(a.top, b.top);
    a.right = std::min(a.right, b.right);
    a.bottom = std::min(a.bottom, b.bottom);
    return a.left < a.right && a.top < a.bottom;
}

// The transformed clip cut to the device page; false when nothing of it is on the page.
bool pageClip(const PDEV& pdev, RECTL* clip, RECTL& out)
{
    GX_TransformRect(pdev, clip);
    out = *clip;
    out.left = std::max<LONG>(out.left, 0);
    out.top = std::max<LONG>(out.top, 0);
    out.right = std::min<LONG>(out.right, pdev.lSurfWidth);
    out.bottom = std::min<LONG>(out.bottom, pdev.lSurfHeight);
    return !(out.left >= pdev.lSurfWidth || out.top >= pdev.lSurfHeight || out.right <= 0 || out.bottom <= 0);
}

// One source pixel as an index (1, 4 and 8 bits) or as blue, green, red bytes packed (24 bits).
ULONG readPixel(const BYTE* row, LONG col, int bitCount)
{
    switch (bitCount) {
    case 1: return (row[col / 8] >> (7 - col % 8)) & 1;
    case 4: return (col & 1) ? (row[col / 2] & 0x0F) : (row[col / 2] >> 4);
    case 8: return row[col];
    default: return row[3 * col] | (row[3 * col + 1] << 8) | (row[3 * col + 2] << 16);
    }
}

void writePixel(BYTE* row, LONG col, int bitCount, ULONG v)
{
    switch (bitCount) {
    case 1:
        if (v)
            row[col / 8] |= static_cast<BYTE>(0x80 >> (col % 8));
        break;
    case 4: row[col / 2] |= static_cast<BYTE>((col & 1) ? v : v << 4); break;
    case 8: row[col] = static_cast<BYTE>(v); break;
    default:
        row[3 * col] = static_cast<BYTE>(v), row[3 * col + 1] = static_cast<BYTE>(v >> 8);
        row[3 * col + 2] = static_cast<BYTE>(v >> 16);
        break;
    }
}

// What one scaled entry stores per row, from the columns [first, end) of a row in the source's format.
struct ScaledRowForm {
    int bitCount;
    const SplitPalette* palette;
    bool swap;

    // Bytes per stored row and, for 1-bit rows, the first whole byte.
    DWORD rowBytes(LONG first, LONG end) const
    {
        return bitCount == 1 ? static_cast<DWORD>((end - 1) / 8 - first / 8 + 1) : static_cast<DWORD>(end - first) * 3;
    }
    void convert(const BYTE* row, LONG first, LONG end, BYTE* out) const
    {
        if (bitCount == 1) {
            std::memcpy(out, row + first / 8, rowBytes(first, end));
            return;
        }
        for (LONG c = first; c < end; ++c, out += 3) {
            if (bitCount == 24) {
                const BYTE* p = row + 3 * c;
                out[0] = swap ? p[2] : p[0], out[1] = p[1], out[2] = swap ? p[0] : p[2];
            } else {
                const ULONG i = readPixel(row, c, bitCount);
                out[0] = palette->blue[i], out[1] = palette->green[i], out[2] = palette->red[i];
            }
        }
    }
};

struct ScaledBand {
    RECTL P;
    LONG first, end;        // source units along a stored row
    LONG rowFirst, rowEnd;  // stored rows
    float startX, startY;
};

ScaledBand bandSampling(const RECTL& P, LONG ex, LONG ey, float X, float Y)
{
    ScaledBand s{P, 0, 0, 0, 0, 0, 0};
    s.first = static_cast<LONG>(static_cast<float>(P.left - ex) * X);
    s.end = floorOf(static_cast<float>(P.right - ex - 1) * X) + 1;
    if (s.end - s.first < 1)
        s.end = s.first + 1;
    s.rowFirst = static_cast<LONG>(static_cast<float>(P.top - ey) * Y);
    s.rowEnd = floorOf(static_cast<float>(P.bottom - ey - 1) * Y) + 1;
    if (s.rowEnd - s.rowFirst < 1)
        s.rowEnd = s.rowFirst + 1;
    s.startX = static_cast<float>(P.left - ex) * X - static_cast<float>(s.first);
    s.startY = static_cast<float>(P.top - ey) * Y - static_cast<float>(s.rowFirst);
    return s;
}

void fillScaledHeader(const PDEV& pdev, Header& h, const ScaledBand& s, int bh, LONG units, LONG rows, float X, float Y,
                      float startX, bool mono, DWORD one, DWORD zero, DWORD dataSize)
{
    h.set<bb::wX>(s.P.left);
    h.set<bb::wY>(s.P.top % bh);
    h.set<bb::wWidth>(std::max<LONG>(s.P.right - s.P.left, 1));
    h.set<bb::wHeight>(std::max<LONG>(s.P.bottom - s.P.top, 1));
    h.set<bb::wUnits>(units);
    h.set<bb::wRows>(rows);
    h.set<bb::dwColorOne>(mono ? one : 0);
    h.set<bb::dwColorZero>(mono ? zero : 0);
    h.set<bb::fScaleX>(X);
    h.set<bb::fScaleY>(Y);
    h.set<bb::fStartX>(startX);
    h.set<bb::fStartY>(s.startY);
    h.set<bb::wKindWord>(mono ? 2 : 4);
    h.set<bb::wColorFlag>(printsInColour(pdev) ? 1 : 0);
    h.set<bb::dwDataSize>(dataSize);
}

// Stores one scaled entry (header and rows in buf) and its commands; false when the block refused it.
bool storeScaled(PDEV& pdev, const ScaledBand& s, int bh, BYTE rop3, bool mono, const BYTE* entry, DWORD entryLen,
                 const BYTE* directRows, LONG directStride, LONG rows, DWORD rowLen)
{
    const int band = s.P.top / bh;
    putColorRop(pdev, band, rop3, 0);
    widenDrawn(&pdev, s.P.left, s.P.top, s.P.right, s.P.bottom);
    const DWORD offset = DLCMF_PutBitBltData(&pdev, band, entry, entryLen, TRUE);
    if (offset < meta::kTagSize)
        return false;
    if (directRows)
        DLCMF_PutBitBltRows(&pdev, band, directRows, static_cast<DWORD>(rows) * rowLen, rows, 0, directStride, rowLen);
    const LONG height = std::max<LONG>(s.P.bottom - s.P.top, 1);
    putBitBltCmd(pdev, band, mono ? meta::BITBLT_KIND_MONO_BYTES : meta::BITBLT_KIND_RGB, offset,
                 wordCost(s.P.left, s.P.right, height));
    ++pdev.pdmDataCount;
    return true;
}

struct StretchCall {
    LONG x, y;
    LONG dw, dh, sx, sy, sw, sh;
    const BYTE* bits;
    LONG width, height;
    int bitCount;
    LONG stride;
    BYTE rop3;
    DWORD colorOne, colorZero;
    ScaledRowForm form;
};

int stretchUpright(PDEV& pdev, StretchCall& c, const RECTL& clip)
{
    const int bh = bandHeight(pdev);
    RECTL dest{c.x, c.y, c.x + c.dw, c.y + c.dh};
    if (!intersect(dest, clip))
        return 1;
    const float X = static_cast<float>(c.sw) / static_cast<float>(c.dw);
    const float Y = static_cast<float>(c.sh) / static_cast<float>(c.dh);
    if (c.bitCount == 1 && X == 1.0f && Y == 1.0f && docNameMarksAi(pdev))
        c.sy = 0;
    // Source rows in the order they are read.
    const BYTE* firstRow;
    LONG step;
    if (!pdev.bSrcTopDown) {
        firstRow = c.bits + static_cast<ptrdiff_t>(c.height - c.sy - 1) * c.stride;
        step = -c.stride;
    } else {
        firstRow = c.bits + static_cast<ptrdiff_t>(pdev.bSrcFromTop ? c.sy : c.height - c.sy - c.sh) * c.stride;
        step = c.stride;
    }
    const bool direct = c.bitCount == 24 && !c.form.swap;
    const LONG maxRows = std::min<LONG>(c.sh, static_cast<LONG>(std::ceil(bh * Y)) + 2);
    const size_t maxRowBytes = static_cast<size_t>((c.sw + 3) & ~3) * 3 + 8;
    Scratch buf = allocScratch(meta::kBitBltHeadSize + (direct ? 0 : maxRows * maxRowBytes));
    if (!buf)
        return 0;
    const bool mono = c.bitCount == 1;
    RECTL bandRect{dest.left, bh * (dest.top / bh), dest.right, bh * (dest.top / bh) + bh};
    for (;;) {
        RECTL P = bandRect;
        if (!intersect(P, dest))
            break;
        bandRect.top += bh, bandRect.bottom += bh;
        ScaledBand s = bandSampling(P, c.x, c.y, X, Y);
        s.rowEnd = std::min(s.rowEnd, s.rowFirst + maxRows);
        const LONG rows = s.rowEnd - s.rowFirst;
        const LONG firstCol = c.sx + s.first, endCol = c.sx + s.end;
        const DWORD rowBytes = c.form.rowBytes(firstCol, endCol);
        float startX = s.startX;
        LONG units = s.end - s.first;
        if (mono) {
            startX += static_cast<float>(firstCol - 8 * (firstCol / 8));
            units = static_cast<LONG>(rowBytes) * 8;
        }
        BYTE* data = buf.get() + meta::kBitBltHeadSize;
        const BYTE* bandRow = firstRow + static_cast<ptrdiff_t>(s.rowFirst) * step;
        if (!direct)
            for (LONG r = 0; r < rows; ++r)
                c.form.convert(bandRow + static_cast<ptrdiff_t>(r) * step, firstCol, endCol, data + r * rowBytes);
        Header h;
        fillScaledHeader(pdev, h, s, bh, units, rows, X, Y, startX, mono, c.colorOne, c.colorZero, rows * rowBytes);
        std::memcpy(buf.get(), h.b.data(), meta::kBitBltHeadSize);
        if (!storeScaled(pdev, s, bh, c.rop3, mono, buf.get(),
                         meta::kBitBltHeadSize + (direct ? 0 : static_cast<DWORD>(rows) * rowBytes),
                         direct ? bandRow + 3 * firstCol : nullptr, step, rows, rowBytes))
            break;
    }
    return c.height ? c.height : 1;
}

int stretchTurned(PDEV& pdev, StretchCall& c, const RECTL& clip, SHORT tx, SHORT ty)
{
    const int bh = bandHeight(pdev);
    const bool acw = pdev.bAxesSwapped == 1;
    RECTL dest = acw ? RECTL{tx, ty - c.dw, tx + c.dh, ty} : RECTL{tx - c.dh, ty, tx, ty + c.dw};
    if (!acw && dest.left < 0)
        dest.right = tx + 1;
    const LONG ex = dest.left, ey = dest.top;
    if (!intersect(dest, clip))
        return 1;
    // Along a device row: source rows; down the device: source columns.
    const float X = static_cast<float>(c.sh) / static_cast<float>(c.dh);
    const float Y = static_cast<float>(c.sw) / static_cast<float>(c.dw);
    const bool mono = c.bitCount == 1;
    auto imageRow = [&](LONG r) {
        return c.bits + static_cast<ptrdiff_t>(pdev.bSrcTopDown ? r : c.height - 1 - r) * c.stride;
    };
    const size_t gatherBytes = static_cast<size_t>(c.sh) * 3 + 8;
    RECTL bandRect{dest.left, bh * (dest.top / bh), dest.right, bh * (dest.top / bh) + bh};
    for (;;) {
        RECTL P = bandRect;
        if (!intersect(P, dest))
            break;
        bandRect.top += bh, bandRect.bottom += bh;
        const ScaledBand s = bandSampling(P, ex, ey, X, Y);
        const LONG rows = s.rowEnd - s.rowFirst;
        const DWORD rowBytes = c.form.rowBytes(s.first, s.end);
        Scratch gathered = allocScratch(gatherBytes);
        Scratch entry = allocScratch(meta::kBitBltHeadSize + static_cast<size_t>(rows) * rowBytes);
        if (!gathered || !entry)
            break;
        BYTE* data = entry.get() + meta::kBitBltHeadSize;
        for (LONG q = s.rowFirst; q < s.rowEnd; ++q) {
            const LONG col = acw ? c.sx + c.sw - 1 - q : c.sx + q;
            std::memset(gathered.get(), 0, gatherBytes);
            for (LONG p = s.first; p < s.end; ++p) {
                const LONG r = acw ? c.sy + p : c.sy + c.sh - 1 - p;
                writePixel(gathered.get(), p, c.bitCount, readPixel(imageRow(r), col, c.bitCount));
            }
            c.form.convert(gathered.get(), s.first, s.end, data + (q - s.rowFirst) * rowBytes);
        }
        float startX = s.startX;
        LONG units = s.end - s.first;
        if (mono) {
            startX += static_cast<float>(s.first - 8 * (s.first / 8));
            units = static_cast<LONG>(rowBytes) * 8;
        }
        Header h;
        fillScaledHeader(pdev, h, s, bh, units, rows, X, Y, startX, mono, c.colorOne, c.colorZero, rows * rowBytes);
        std::memcpy(entry.get(), h.b.data(), meta::kBitBltHeadSize);
        if (!storeScaled(pdev, s, bh, c.rop3, mono, entry.get(),
                         meta::kBitBltHeadSize + static_cast<DWORD>(rows) * rowBytes, nullptr, 0, rows, rowBytes))
            break;
    }
    return c.height ? c.height : 1;
}

}  // namespace

void GX_CopyBitRows(const BYTE* row, LONG sx, LONG w, BYTE* out)
{
    const BYTE* p = row + sx / 8;
    const int shift = sx % 8;
    const LONG bytes = (w + 7) / 8;
    for (LONG i = 0; i < bytes; ++i) {
        BYTE v = static_cast<BYTE>(p[i] << shift);
        if (shift && (sx + 8 * i + 8 - shift) < sx + w)
            v |= static_cast<BYTE>(p[i + 1] >> (8 - shift));
        out[i] = v;
    }
    if (w % 8)
        out[bytes - 1] &= static_cast<BYTE>(0xFF00 >> (w % 8));
}

namespace {

}  // namespace

void GX_TurnRowsAnticlockwise(const BYTE* src, ptrdiff_t srcStride, int w, int h, int pixelBytes, BYTE* dst,
                              ptrdiff_t dstStride)
{
    turnRows<false>(src, srcStride, 0, w, h, pixelBytes, dst, dstStride);
}

void GX_TurnRowsClockwise(const BYTE* src, ptrdiff_t srcStride, int w, int h, int pixelBytes, BYTE* dst, ptrdiff_t dstStride)
{
    turnRows<true>(src, srcStride, 0, w, h, pixelBytes, dst, dstStride);
}

void GX_SplitPalette(const ULONG* table, int entries, SplitPalette& out)
{
    out = {};
    for (int i = 0; i < entries && i < 256; ++i) {
        out.blue[i] = static_cast<BYTE>(table[i]);
        out.green[i] = static_cast<BYTE>(table[i] >> 8);
        out.red[i] = static_cast<BYTE>(table[i] >> 16);
    }
}

int GX_PutBitmap(PDEV& pdev, LONG x, LONG y, const GX_SRCBITMAP& src, LONG sx, LONG sy, LONG w, LONG h, DWORD rop,
                 const REALBRUSH* brush, const GX_SRCCOLORS& colors, ULONG format, XLATEOBJ* xlo)
{
    // The recorders read the source size as 16-bit values.
    const LONG width = static_cast<SHORT>(src.lWidth), height = static_cast<SHORT>(src.lHeight);
    if (sy + h > height)
        h = height - sy;
    if (sx + w > width)
        w = width - sx;
    // A destination cut at the page edge moves the source with it, and a source cut at its edge the
    // destination, so that every recorded pixel stays where the application put it.
    if (y < 0)
        h += y, sy -= y, y = 0;
    if (sy < 0)
        h += sy, y -= sy, sy = 0;
    if (x < 0)
        w += x, sx -= x, x = 0;
    if (sx < 0)
        w += sx, x -= sx, sx = 0;
    if (w <= 0 || h <= 0)
        return 1;
    const BYTE rop3 = static_cast<BYTE>(rop >> 16);
    const DWORD operand = brush ? brush->dwBrushWord : 0;
    if (pdev.bAxesSwapped == 0)
        return putBitmapUpright(pdev, x, y, src, sx, sy, w, h, rop3, operand, colors, format, xlo);
    return putBitmapTurned(pdev, x, y, src, sx, sy, w, h, rop3, operand, colors, format, xlo);
}

int GX_PutStretched(PDEV& pdev, LONG x, LONG y, WORD dw, WORD dh, WORD sx, WORD sy, WORD sw, WORD sh, const BYTE* bits,
                    const BITMAPINFOHEADER& header, DWORD rop, RECTL* clip, const ULONG* colorTable)
{
    if (dw == 0 || dh == 0)
        return 0;
    SHORT tx = static_cast<SHORT>(x), ty = static_cast<SHORT>(y);
    GX_TransformPoint(pdev, tx, ty);
    RECTL pageClipRect;
    if (!pageClip(pdev, clip, pageClipRect))
        return 1;
    const int bitCount = header.biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return 0;
    SplitPalette palette;
    if (bitCount != 24) {
        if (!colorTable)
            return 0;
        GX_SplitPalette(colorTable, 1 << bitCount, palette);
    }
    StretchCall c{};
    c.x = tx, c.y = ty, c.dw = dw, c.dh = dh, c.sx = sx, c.sy = sy, c.sw = sw, c.sh = sh;
    c.bits = bits;
    c.width = header.biWidth;
    c.height = std::abs(header.biHeight);
    c.bitCount = bitCount;
    c.stride = static_cast<WORD>(((bitCount * c.width + 7) / 8 + 3) & ~3);
    c.rop3 = static_cast<BYTE>(rop >> 16);
    if (bitCount == 1) {
        c.colorOne = colorTable[1] & 0xFFFFFF;
        c.colorZero = colorTable[0] & 0xFFFFFF;
    }
    c.form = {bitCount, &palette, pdev.bSrcSwapRB != 0};
    if (!bits || sw == 0 || sh == 0)
        return 1;
    // The adapters cut the source rectangle to the source; one that still reaches past it is refused
    // rather than read beyond the pixels.
    if (sx + sw > c.width || sy + sh > c.height)
        return 0;
    if (pdev.bAxesSwapped == 0)
        return stretchUpright(pdev, c, pageClipRect);
    return stretchTurned(pdev, c, pageClipRect, tx, ty);
}

}  // namespace driver
