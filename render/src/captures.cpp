// Raw band captures: RGB rows, halftone planes, their composites and the raw K plane, appended per band.
#include "captures.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "debug_dumps.h"
#include "diagnostics.h"
#include "platform_calls.h"
#include "raster.h"
#include "sorter_dc.h"
#include "word_lz.h"

namespace render {
namespace {

BmpDump& dumpOf(SorterDC& dc, Dump which) { return dc.dumps.bmp[static_cast<size_t>(which)]; }

uint32_t pageHeight(const SorterDC& dc) { return pageGet<meta::PageInfo::wPageHeight>(dc); }
uint32_t bandTop(const SorterDC& dc) { return static_cast<uint32_t>(dc.wCurBandNo) * dc.wBandHeight; }

// Lines of the current band still on the page, counted from the dump's own rows.
uint32_t linesOf(const SorterDC& dc, const BmpDump& dump)
{
    uint32_t height = pageHeight(dc);
    return dump.lines >= height ? 0 : std::min<uint32_t>(dc.wBandHeight, height - dump.lines);
}

void writeRows(BmpDump& dump, uint32_t rows, uint8_t value)
{
    std::vector<uint8_t> row(dump.rowBytes, value);
    for (uint32_t r = 0; r < rows; ++r) std::fwrite(row.data(), 1, row.size(), dump.file);
    dump.lines += rows;
}

// Rows for bands that never reached band end, so the dump stays aligned with the page.
void fillGap(const SorterDC& dc, BmpDump& dump, uint8_t value)
{
    if (dump.file && dump.lines < bandTop(dc)) writeRows(dump, bandTop(dc) - dump.lines, value);
}

// Level of pixel x in a plane row of `bits` bits a pixel, most significant pixel first.
uint32_t levelAt(const uint8_t* row, uint32_t x, uint32_t bits)
{
    uint32_t bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Packs one value a pixel at `depth` bits (1, 4 or 8) into a row, most significant pixel first.
void packAt(std::vector<uint8_t>& row, uint32_t x, uint32_t depth, uint32_t value)
{
    uint32_t bit = x * depth;
    if (bit / 8 >= row.size()) return;
    row[bit / 8] |= static_cast<uint8_t>((value & ((1u << depth) - 1)) << (8 - depth - bit % 8));
}

// Appends n band lines; pixel(x, line) gives each pixel's value at the depth the dump's row holds.
template <class Pixel>
void appendLines(BmpDump& dump, uint32_t width, uint32_t n, uint32_t depth, Pixel pixel)
{
    std::vector<uint8_t> row(dump.rowBytes);
    for (uint32_t line = 0; line < n; ++line) {
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t x = 0; x < width; ++x) packAt(row, x, depth, pixel(x, line));
        std::fwrite(row.data(), 1, row.size(), dump.file);
    }
    dump.lines += n;
}

// The depth a dump's row size gives for width pixels.
uint32_t depthOf(const BmpDump& dump, uint32_t width)
{
    if (dump.rowBytes >= width) return 8;
    return dump.rowBytes >= (width + 1) / 2 ? 4 : 1;
}

}  // namespace

void DebugRGBRawData(SorterDC& dc, uint16_t flag)
{
    BmpDump& dump = dumpOf(dc, Dump::Rgb);
    char text[96];
    std::snprintf(text, sizeof text, "RDR: DebugRGBRawData(flag %d, rgblines %d, rasheight %d)\n", flag,
                  static_cast<int>(dump.lines), dc.wBandHeight);
    OutputDebugStringA(text);
    if (!dump.file) return;
    fillGap(dc, dump, 0xFF);
    uint32_t n = linesOf(dc, dump);
    if (!flag || dc.rgbBand.empty()) {
        writeRows(dump, n, 0xFF);
        return;
    }
    const uint32_t W = dc.wBandWidth;
    std::vector<uint8_t> row(dump.rowBytes, 0);
    for (uint32_t line = 0; line < n; ++line) {
        const uint8_t* px = dc.rgbBand.data() + static_cast<size_t>(line) * W * 4;
        for (uint32_t x = 0; x < W && x * 3 + 2 < row.size(); ++x) {
            row[x * 3] = px[x * 4 + 2];  // blue, green, red: byte 0 of a band pixel is red
            row[x * 3 + 1] = px[x * 4 + 1];
            row[x * 3 + 2] = px[x * 4];
        }
        std::fwrite(row.data(), 1, row.size(), dump.file);
    }
    dump.lines += n;
}

uint32_t CaptureHalftonePlanes(SorterDC& dc, uint16_t flag, const uint8_t* c, const uint8_t* m, const uint8_t* y,
                               const uint8_t* k)
{
    const uint32_t W = dc.wBandWidth, bits = bitsPerPixel(dc), rowBytes = PlaneRowBytes(dc);
    const uint8_t* planes[4] = {c, m, y, k};
    static constexpr Dump kFiles[4] = {Dump::HalftoneC, Dump::HalftoneM, Dump::HalftoneY, Dump::HalftoneK};
    BmpDump& composite = dumpOf(dc, Dump::HalftoneCmyk);
    uint32_t lines = dumpOf(dc, Dump::HalftoneK).lines;
    for (int p = 0; p < 4; ++p) {
        BmpDump& dump = dumpOf(dc, kFiles[p]);
        if (!dump.file) continue;
        fillGap(dc, dump, 0);
        uint32_t n = linesOf(dc, dump);
        if (!flag || !planes[p]) {
            writeRows(dump, n, 0);
        } else {
            const uint8_t* plane = planes[p];
            // A plane dump holds the plane's levels, at 1 bit a pixel or widened to 4.
            uint32_t depth = depthOf(dump, W);
            appendLines(dump, W, n, depth, [&](uint32_t x, uint32_t line) {
                uint32_t level = levelAt(plane + static_cast<size_t>(line) * rowBytes, x, bits);
                return depth == 1 ? (level != 0) : level;
            });
        }
        lines = dump.lines;
    }
    if (composite.file) {
        fillGap(dc, composite, 0);
        uint32_t n = linesOf(dc, composite);
        if (!flag || !c || !m || !y || !k) {
            writeRows(composite, n, 0);
        } else {
            appendLines(composite, W, n, depthOf(composite, W), [&](uint32_t x, uint32_t line) {
                size_t at = static_cast<size_t>(line) * rowBytes;
                return (levelAt(c + at, x, bits) != 0) * 8u + (levelAt(m + at, x, bits) != 0) * 4u +
                       (levelAt(y + at, x, bits) != 0) * 2u + (levelAt(k + at, x, bits) != 0);
            });
        }
    }
    return lines;
}

void CaptureCmyk4b(SorterDC& dc, uint16_t flag, const uint8_t* c, const uint8_t* m, const uint8_t* y,
                   const uint8_t* k)
{
    BmpDump& dump = dumpOf(dc, Dump::Cmyk4b);
    if (!dump.file) return;
    fillGap(dc, dump, 0);
    uint32_t n = linesOf(dc, dump);
    const uint32_t W = dc.wBandWidth, bits = bitsPerPixel(dc), rowBytes = PlaneRowBytes(dc);
    if (!flag || !k) {
        writeRows(dump, n, 0);
        return;
    }
    const bool colour = c && m && y && !isMonochrome(dc);
    appendLines(dump, W, n, 4, [&](uint32_t x, uint32_t line) {
        size_t at = static_cast<size_t>(line) * rowBytes;
        uint32_t v = levelAt(k + at, x, bits) != 0;
        if (colour)
            v += (levelAt(c + at, x, bits) != 0) * 8u + (levelAt(m + at, x, bits) != 0) * 4u +
                 (levelAt(y + at, x, bits) != 0) * 2u;
        return v;
    });
}

void GatherPagePlanes(SorterDC& dc, uint32_t lines)
{
    const size_t rowBytes = PlaneRowBytes(dc), top = bandTop(dc);
    const size_t pageBytes = rowBytes * pageHeight(dc);
    for (int p = 0; p < 4; ++p) {
        const GlobalBuffer& band = dc.bandPlanes[p];
        if (band.empty() || (isMonochrome(dc) && p != 3)) continue;
        std::vector<uint8_t>& page = dc.dumps.page[p];
        if (page.size() != pageBytes) page.assign(pageBytes, 0);
        const size_t bytes = std::min({rowBytes * lines, band.size(), pageBytes - std::min(pageBytes, top * rowBytes)});
        std::copy_n(band.data(), bytes, page.data() + std::min(pageBytes, top * rowBytes));
    }
}

uint32_t CapturePageToFile(SorterDC& dc)
{
    const uint32_t rowBytes = PlaneRowBytes(dc), H = dc.wBandHeight;
    constexpr size_t kPiece = 4096;
    if (FILE* raw = dc.dumps.uncompressed) {
        for (const auto& page : dc.dumps.page)
            for (size_t at = 0; at < page.size(); at += kPiece)
                std::fwrite(page.data() + at, 1, std::min(kPiece, page.size() - at), raw);
    }
    uint32_t total = 0;
    if (!rowBytes || !H) return 0;
    // The coder gives up as soon as a line might not fit: room for every line's worst case.
    const size_t bandBytes = static_cast<size_t>(rowBytes) * H;
    std::vector<uint8_t> coded(bandBytes + bandBytes / 2 + 16 * H + 64);
    const WordLzCoder coder(false);
    for (auto& page : dc.dumps.page) {
        for (size_t at = 0; at < page.size(); at += bandBytes) {
            const auto bytes = static_cast<uint32_t>(std::min(bandBytes, page.size() - at));
            const std::optional<uint32_t> n = coder.code({page.data() + at, rowBytes, bytes / rowBytes}, coded);
            if (!n) {
                DbgLogFile(&dc, 0, "CapturePageToFile: a band of the page does not code");
                return 0;
            }
            if (dc.dumps.compressed) std::fwrite(coded.data(), 1, *n, dc.dumps.compressed);
            total += *n;
        }
        page.clear();
        page.shrink_to_fit();
    }
    return total;
}

void CaptureRawK(SorterDC& dc, uint16_t flag)
{
    FILE* file = dc.dumps.uncompressed;
    if (!file) return;
    // Plane depth from the bits the planes were made with.
    const size_t bytes = static_cast<size_t>(dc.wBandWidth) / 8 * bitsPerPixel(dc) * dc.wBandHeight;
    const GlobalBuffer& k = dc.bandPlanes[3];
    if (flag && !k.empty()) {
        std::fwrite(k.data(), 1, std::min(bytes, k.size()), file);
        return;
    }
    std::vector<uint8_t> zero(bytes, 0);
    std::fwrite(zero.data(), 1, zero.size(), file);
}

}  // namespace render
