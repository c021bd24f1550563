// The bit-block transfer command: placement, the five source layouts, scaled sampling, and the glyph-mask direct path.
#include "blit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/endian.h"
#include "diagnostics.h"
#include "meta_commands.h"
#include "rasgraf.h"
#include "rop3.h"
#include "sorter_dc.h"

namespace render {
namespace {

using Entry = meta::BitBltRecord;  // the entry a command points at

// Band pixel values from a colour word: as the word stands (red in byte 0) or with bytes 0 and 2
// swapped, which is how the driver leaves monochrome bitmaps of layout 1.
constexpr uint32_t direct(uint32_t word) { return word & 0xFFFFFF; }
constexpr uint32_t swapped(uint32_t word) { return (word >> 16 & 0xFF) | (word & 0xFF00) | (word & 0xFF) << 16; }

// One entry placed in the band: what to draw and where the source lies.
struct Placed {
    const uint8_t* entry = nullptr;
    const uint8_t* source = nullptr;
    size_t available = 0;  // source bytes the block holds after the entry's head
    uint32_t x = 0, y = 0, width = 0, lines = 0, uncutWidth = 0;
    uint32_t bandWidth = 0, bandLine0 = 0;  // page line of the band's top
    uint32_t* band = nullptr;
};

enum class Placement { Refused, Nothing, Draw };

bool rowBuffersHold(SorterDC& dc, size_t bytes)
{
    for (auto& buffer : dc.rowBuffers)
        if (buffer.size() < bytes && !buffer.reallocate(bytes)) return false;
    return true;
}

Placement place(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand, Placed& p)
{
    const BlockCursor& block = dc.blocks[static_cast<int>(meta::Block::BitBlt)];
    const uint32_t offset = meta::u32At(command, meta::mcmd::dwBlitOffset);
    if (!block.data || offset < meta::kTagSize || offset > block.length ||
        block.length - offset < Entry::size) {
        DbgLogFile(&dc, 0, "Rdr: BitBlt entry at %u lies outside the BitBlt Data block\n", offset);
        return Placement::Refused;
    }
    p.entry = block.data + offset;
    p.source = p.entry + Entry::size;
    p.available = block.length - offset - Entry::size;
    const uint32_t W = dc.wBandWidth, H = dc.wBandHeight;
    const uint32_t x = Entry::wX::read(p.entry), y = Entry::wY::read(p.entry);
    const uint32_t rows = Entry::wHeight::read(p.entry);
    p.uncutWidth = Entry::wWidth::read(p.entry);
    if (rows > H) return Placement::Refused;
    if (y > H || x > W) return Placement::Nothing;
    p.x = x;
    p.y = y;
    p.width = std::min(p.uncutWidth, W - x);
    // The driver cuts blits at band boundaries; lines beyond the band are clipped all the same.
    p.lines = std::min(rows, H - y);
    if (p.width == 0 || p.lines == 0) return Placement::Nothing;
    if (!rowBuffersHold(dc, static_cast<size_t>(W) * 4)) return Placement::Refused;
    p.bandWidth = W;
    p.bandLine0 = band * H;
    p.band = reinterpret_cast<uint32_t*>(rgbBand);
    // Every layout writes the placed rectangle only.
    dc.drawnArea.mark(p.y, p.y + p.lines, p.x, p.x + p.width);
    return Placement::Draw;
}

// Runs the engine for destination line r over a prepared row of 4-byte pixels.
class Engine {
public:
    Engine(SorterDC& dc, const Placed& p) : dc_(dc), p_(p)
    {
        args_.context = &dc;
        args_.rop = dc.bRop3;
        args_.count = p.width;
        args_.x = p.x;
        args_.brushColor = dc.dwColorWord;
        args_.patternWidth = dc.dwPatternRowPixels;
        if (isPatternBrush(dc.dwColorWord) && !dc.pattern.empty() && dc.dwPatternRows)
            pattern_ = reinterpret_cast<const uint32_t*>(dc.pattern.data());
    }
    void line(uint32_t r, const uint32_t* source)
    {
        args_.source = source;
        args_.destination = p_.band + static_cast<size_t>(p_.y + r) * p_.bandWidth + p_.x;
        // The pattern follows the page line, so a blit split over two bands has no seam.
        args_.patternRow =
            pattern_ ? pattern_ + static_cast<size_t>((p_.bandLine0 + p_.y + r) % dc_.dwPatternRows) * dc_.dwPatternRowPixels
                     : nullptr;
        Rop3Blt24(&args_);
    }

private:
    SorterDC& dc_;
    const Placed& p_;
    RopBltArgs args_;
    const uint32_t* pattern_ = nullptr;
};

uint32_t* rowBuffer(SorterDC& dc, int n) { return reinterpret_cast<uint32_t*>(dc.rowBuffers[n].data()); }

bool bit(const uint8_t* row, uint32_t i) { return (row[i >> 3] >> (7 - (i & 7))) & 1; }

// Source positions of a scaled layout: double sums stepped by addition, truncated toward zero and
// reduced to 16 bits. False for terms that no sum can follow (not finite, or beyond 32 bits).
class Sampler {
public:
    Sampler(float start, float step) : start_(start), step_(step) {}
    bool usable(uint32_t count) const
    {
        double v = start_;
        for (uint32_t i = 0; i < count; ++i, v += step_)
            if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0) return false;
        return true;
    }
    uint16_t maximum(uint32_t count) const
    {
        uint16_t most = 0;
        double v = start_;
        for (uint32_t i = 0; i < count; ++i, v += step_) most = std::max(most, at(v));
        return most;
    }
    static uint16_t at(double v) { return static_cast<uint16_t>(static_cast<int64_t>(std::trunc(v))); }
    double start() const { return start_; }
    double step() const { return step_; }

private:
    double start_, step_;
};

struct Scale {
    Sampler columns, rows;
};

Scale scaleOf(const uint8_t* entry, bool rgbLayout)
{
    float startX = Entry::fStartX::read(entry);
    if (rgbLayout && startX == 1.0f) startX = 0.0f;  // the driver's 1.0 means the first column
    return {Sampler(startX, Entry::fScaleX::read(entry)),
            Sampler(Entry::fStartY::read(entry), Entry::fScaleY::read(entry))};
}

// Draws the lines of a scaled layout: prepare(row) readies a source row, build() fills the output
// row from the prepared row; the output row is rebuilt only when the source row changes.
template <class Prepare, class Build>
void drawScaled(Engine& engine, const Placed& p, const Sampler& rows, const uint32_t* output, Prepare prepare,
                Build build)
{
    double v = rows.start();
    int32_t built = -1;
    for (uint32_t r = 0; r < p.lines; ++r, v += rows.step()) {
        uint16_t row = Sampler::at(v);
        if (row != built) {
            if (prepare(row)) build();
            built = row;
        }
        engine.line(r, output);
    }
}

template <class Pixel>
void sampleRow(uint32_t* out, uint32_t width, const Sampler& columns, Pixel pixel)
{
    // One to one from a whole column, as the driver sends a bitmap it has scaled itself: every sum
    // is a whole number well inside a double, so column c is exactly the start + c, and the row
    // need not wait on a running sum pixel by pixel.
    const double start = columns.start();
    if (columns.step() == 1.0 && std::isfinite(start) && std::trunc(start) == start) {
        const auto first = static_cast<int64_t>(start);
        for (uint32_t c = 0; c < width; ++c) out[c] = pixel(static_cast<uint16_t>(first + c));
        return;
    }
    double v = start;
    for (uint32_t c = 0; c < width; ++c, v += columns.step()) out[c] = pixel(Sampler::at(v));
}

#if defined(__x86_64__)
// Four pixels of the RGB layout a step, their bytes put in band order by one shuffle; returns the
// pixels done. A step loads 16 bytes for the 12 it uses, so it stops while six pixels are left.
__attribute__((target("ssse3"))) uint32_t copyRgbFour(uint32_t* out, const uint8_t* row, uint32_t width)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    uint32_t c = 0;
    for (; c + 6 <= width; c += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * c)), order));
    return c;
}
#endif

// A whole row of the RGB layout taken one to one from column `first`: each pixel's three bytes
// (red first) read as one little-endian word and turned round, its fourth byte (the next pixel's
// red) shifted out; the last pixel byte by byte, as the row may end right after it.
void copyRgbRow(uint32_t* out, const uint8_t* row, uint32_t width)
{
    if (!width) return;
    uint32_t c = 0;
#if defined(__x86_64__)
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle) c = copyRgbFour(out, row, width);
#endif
    for (; c + 1 < width; ++c) out[c] = __builtin_bswap32(ps::le32(row + 3 * c)) >> 8;
    const uint8_t* last = row + 3 * (width - 1);
    out[width - 1] = uint32_t(last[2]) | uint32_t(last[1]) << 8 | uint32_t(last[0]) << 16;
}

}  // namespace

uint16_t ExpandMonoRow24(const uint8_t* bits, uint16_t count, uint32_t colourOne, uint32_t colourZero, uint8_t* out)
{
    const uint8_t one[3] = {uint8_t(colourOne >> 16), uint8_t(colourOne >> 8), uint8_t(colourOne)};
    const uint8_t zero[3] = {uint8_t(colourZero >> 16), uint8_t(colourZero >> 8), uint8_t(colourZero)};
    for (uint32_t i = 0; i < count; ++i, out += 3) std::memcpy(out, bit(bits, i) ? one : zero, 3);
    return count;
}

int BltMonoColors(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand)
{
    Placed p;
    if (auto placed = place(dc, command, band, rgbBand, p); placed != Placement::Draw) return placed == Placement::Nothing;
    const size_t rowLength = (p.uncutWidth + 15) / 16 * 2;
    if (rowLength * p.lines > p.available) return 0;
    const uint32_t a = swapped(Entry::dwColorOne::read(p.entry));
    const uint32_t b = swapped(Entry::dwColorZero::read(p.entry));
    Engine engine(dc, p);
    uint32_t* out = rowBuffer(dc, 0);
    for (uint32_t r = 0; r < p.lines; ++r) {
        const uint8_t* row = p.source + r * rowLength;
        for (uint32_t i = 0; i < p.width; ++i) out[i] = bit(row, i) ? a : b;
        engine.line(r, out);
    }
    return 1;
}

int BltGlyphMask(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand)
{
    Placed p;
    if (auto placed = place(dc, command, band, rgbBand, p); placed != Placement::Draw) return placed == Placement::Nothing;
    const size_t rowLength = (p.uncutWidth + 15) / 16 * 2;
    if (rowLength * p.lines > p.available) return 0;
    const uint32_t wordA = Entry::dwColorOne::read(p.entry), wordB = Entry::dwColorZero::read(p.entry);
    // Text masks come with 0 bits as ink; a colour word carrying a flag byte turns the mask around.
    const bool inkBit = (wordA >> 24) != 0 || (wordB >> 24) != 0;
    const uint8_t rop = dc.bRop3;
    const bool directPath = rop == 0xCC || rop == 0x88 || rop == 0x80 || (rop == 0xB8 && dc.bWatermark);
    if (!directPath) {
        Engine engine(dc, p);
        uint32_t* out = rowBuffer(dc, 0);
        const uint32_t a = direct(wordA), b = direct(wordB);
        for (uint32_t r = 0; r < p.lines; ++r) {
            const uint8_t* row = p.source + r * rowLength;
            for (uint32_t i = 0; i < p.width; ++i) out[i] = bit(row, i) == inkBit ? a : b;
            engine.line(r, out);
        }
        return 1;
    }
    uint32_t* first = p.band + static_cast<size_t>(p.y) * p.bandWidth + p.x;
    // Ink takes the glyph's tag; on a band that mixes raster operations the tag follows what lies
    // under the blit's first pixel, as text does.
    uint32_t tag = kTagGlyph;
    if (dc.bRop) tag = untouched(*first) ? 0 : kTagVector;
    const uint32_t ink = direct(wordA) | tag;
    for (uint32_t r = 0; r < p.lines; ++r) {
        const uint8_t* row = p.source + r * rowLength;
        uint32_t* dest = first + static_cast<size_t>(r) * p.bandWidth;
        if (!dc.bWatermark) {
            for (uint32_t i = 0; i < p.width; ++i)
                if (bit(row, i) == inkBit) dest[i] = ink;
            continue;
        }
        for (uint32_t i = 0; i < p.width;) {
            if (bit(row, i) != inkBit) {
                ++i;
                continue;
            }
            uint32_t start = i;
            while (i < p.width && bit(row, i) == inkBit) ++i;
            GlyphRun run{&dc, dest + start, i - start, p.x + start, p.bandLine0 + p.y + r};
            PaintWatermarkSpan(&run, kWatermarkGlyph);
        }
    }
    return 1;
}

int BltGrayStretch(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand)
{
    Placed p;
    if (auto placed = place(dc, command, band, rgbBand, p); placed != Placement::Draw) return placed == Placement::Nothing;
    const uint32_t srcWidth = Entry::wUnits::read(p.entry);
    const uint32_t srcRows = Entry::wRows::read(p.entry);
    const Scale s = scaleOf(p.entry, false);
    if (!s.columns.usable(p.width) || !s.rows.usable(p.lines)) return 0;
    // Rows past the last one repeat it, so only the rows held are ever read.
    const size_t lastRow = std::min<uint32_t>(s.rows.maximum(p.lines), srcRows ? srcRows - 1 : 0);
    if (srcRows && lastRow * srcWidth + s.columns.maximum(p.width) + 1 > p.available) return 0;
    Engine engine(dc, p);
    uint32_t* out = rowBuffer(dc, 0);
    const uint8_t* source = nullptr;
    drawScaled(
        engine, p, s.rows, out,
        [&](uint16_t row) {
            if (row < srcRows) {
                source = p.source + static_cast<size_t>(row) * srcWidth;
                return true;
            }
            // Past the last row the row last built stays; before any, black keeps the output defined.
            if (!source) std::fill_n(out, p.width, 0u);
            return false;
        },
        [&] { sampleRow(out, p.width, s.columns, [&](uint16_t c) { return source[c] * 0x010101u; }); });
    return 1;
}

int BltRgbStretch(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand)
{
    Placed p;
    if (auto placed = place(dc, command, band, rgbBand, p); placed != Placement::Draw) return placed == Placement::Nothing;
    const uint32_t srcWidth = Entry::wUnits::read(p.entry);
    const Scale s = scaleOf(p.entry, true);
    Engine engine(dc, p);
    uint32_t* out = rowBuffer(dc, 0);
    if (dc.bNoSource) {
        // The code ignores the source: the row buffer is passed as it stands.
        for (uint32_t r = 0; r < p.lines; ++r) engine.line(r, out);
        return 1;
    }
    if (!s.columns.usable(p.width) || !s.rows.usable(p.lines)) return 0;
    const size_t rowLength = static_cast<size_t>(srcWidth) * 3;
    if (s.rows.maximum(p.lines) * rowLength + (s.columns.maximum(p.width) + 1) * 3 > p.available) return 0;
    // Bitmaps the driver scaled itself come one to one from a whole column.
    const double start = s.columns.start();
    const bool oneToOne = s.columns.step() == 1.0 && start >= 0 && start + p.width <= 65536.0 && std::trunc(start) == start;
    if (oneToOne && dc.bRop3 == 0xCC) {
        // The source copy takes each pixel as it stands, tag 0, as the row copy makes it: the rows
        // go straight into the band.
        double v = s.rows.start();
        for (uint32_t r = 0; r < p.lines; ++r, v += s.rows.step())
            copyRgbRow(p.band + static_cast<size_t>(p.y + r) * p.bandWidth + p.x,
                       p.source + Sampler::at(v) * rowLength + static_cast<size_t>(start) * 3, p.width);
        return 1;
    }
    const uint8_t* source = nullptr;
    drawScaled(
        engine, p, s.rows, out,
        [&](uint16_t row) {
            source = p.source + row * rowLength;
            return true;
        },
        [&] {
            if (oneToOne) {
                copyRgbRow(out, source + static_cast<size_t>(start) * 3, p.width);
                return;
            }
            sampleRow(out, p.width, s.columns, [&](uint16_t c) {
                const uint8_t* px = source + c * 3;
                return uint32_t(px[2]) | uint32_t(px[1]) << 8 | uint32_t(px[0]) << 16;
            });
        });
    return 1;
}

int BltMonoStretch(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand)
{
    Placed p;
    if (auto placed = place(dc, command, band, rgbBand, p); placed != Placement::Draw) return placed == Placement::Nothing;
    const uint32_t srcWidth = Entry::wUnits::read(p.entry);
    const Scale s = scaleOf(p.entry, false);
    if (!s.columns.usable(p.width) || !s.rows.usable(p.lines)) return 0;
    const size_t rowLength = (srcWidth + 7) / 8;
    const size_t expanded = static_cast<size_t>(std::max<uint32_t>(srcWidth, s.columns.maximum(p.width) + 1)) * 3;
    if ((s.rows.maximum(p.lines) + 1) * rowLength > p.available || expanded > dc.rowBuffers[0].size()) return 0;
    const uint32_t a = Entry::dwColorOne::read(p.entry), b = Entry::dwColorZero::read(p.entry);
    Engine engine(dc, p);
    uint8_t* expandedRow = dc.rowBuffers[0].data();
    uint32_t* out = rowBuffer(dc, 1);
    drawScaled(
        engine, p, s.rows, out,
        [&](uint16_t row) {
            ExpandMonoRow24(p.source + row * rowLength, static_cast<uint16_t>(srcWidth), a, b, expandedRow);
            return true;
        },
        [&] {
            sampleRow(out, p.width, s.columns, [&](uint16_t c) {
                const uint8_t* px = expandedRow + c * 3;
                return uint32_t(px[2]) | uint32_t(px[1]) << 8 | uint32_t(px[0]) << 16;  // byte 3 is 0
            });
        });
    return 1;
}

int McmdBitBlt(SorterDC& dc, const uint8_t* command, uint32_t band, uint8_t* rgbBand)
{
    switch (command[1]) {
    case BLT_LAYOUT_MONO: return BltMonoColors(dc, command, band, rgbBand);
    case BLT_LAYOUT_GLYPH: return BltGlyphMask(dc, command, band, rgbBand);
    case BLT_LAYOUT_GRAY_STRETCH: return BltGrayStretch(dc, command, band, rgbBand);
    case BLT_LAYOUT_RGB_STRETCH: return BltRgbStretch(dc, command, band, rgbBand);
    case BLT_LAYOUT_MONO_STRETCH: return BltMonoStretch(dc, command, band, rgbBand);
    default: return 0;
    }
}

}  // namespace render
