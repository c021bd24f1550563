// Dither set-up from the driver's configuration and matrix files, and the renderer's threshold screen.
#include "dither.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colour.h"
#include "config.h"
#include "job.h"
#include "platform_calls.h"
#include "sorter_dc.h"

namespace render {
namespace {

constexpr char kPlanes[4] = {'Y', 'M', 'C', 'K'};
constexpr int kKPlane = 3;

// A dot is the full level of the pixel: 2^e set bits. Entry b spreads the 8 dot bits of byte b.
template <int Bits>
constexpr std::array<uint32_t, 256> spreadTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t b = 0; b < 256; ++b)
        for (int j = 0; j < 8; ++j)
            if (b & (0x80u >> j)) t[b] |= ((1u << Bits) - 1) << ((7 - j) * Bits);
    return t;
}
constexpr auto kSpread2 = spreadTable<2>();
constexpr auto kSpread4 = spreadTable<4>();

// The top bits of the bytes of n <= 8 pixels (32 bytes): bit 4j + b is the top bit of byte b of
// pixel j.
inline uint32_t topBits(const uint8_t* px, uint32_t n)
{
#if defined(__SSE2__)
    if (n == 8)
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px)))) |
               static_cast<uint32_t>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 16)))) << 16;
#endif
    uint32_t all = 0;
    for (uint32_t i = 0; i < 4 * n; ++i) all |= static_cast<uint32_t>(px[i] >> 7) << i;
    return all;
}

// One plane's dots from topBits: byte `byte` of pixel j at bit 7 - j (pixel 0 leftmost). The
// plane's bits are folded down to bit j, then the byte is turned round.
inline uint32_t planeDots(uint32_t all, int byte)
{
    uint32_t x = (all >> byte) & 0x11111111u;
    x = (x | x >> 3) & 0x03030303u;
    x = (x | x >> 6) & 0x000F000Fu;
    x = (x | x >> 12) & 0xFFu;
    x = (x & 0xF0) >> 4 | (x & 0x0F) << 4;
    x = (x & 0xCC) >> 2 | (x & 0x33) << 2;
    return (x & 0xAA) >> 1 | (x & 0x55) << 1;
}

// Writes the dots of eight pixels (pixel 0 at bit 7 of dots) at `bits` per pixel.
inline void putDots(uint8_t* out, uint32_t dots, uint32_t bits)
{
    if (bits == 1) {
        out[0] = static_cast<uint8_t>(dots);
    } else if (bits == 2) {
        uint32_t v = kSpread2[dots];
        out[0] = static_cast<uint8_t>(v >> 8);
        out[1] = static_cast<uint8_t>(v);
    } else {
        uint32_t v = kSpread4[dots];
        out[0] = static_cast<uint8_t>(v >> 24);
        out[1] = static_cast<uint8_t>(v >> 16);
        out[2] = static_cast<uint8_t>(v >> 8);
        out[3] = static_cast<uint8_t>(v);
    }
}

// Where one row's screen goes: the rows of the planes drawn (null for the others), the ink byte each
// plane reads (a black-only page keeps K in every byte) and the bits a pixel.
struct ScreenRow {
    uint8_t* plane[4] = {};
    int byte[4] = {};
    uint32_t bits = 1;
};

// Screens pixels [x, width) of one row, eight at a time; px is pixel x.
void screenPixels(const ScreenRow& row, const uint8_t* px, uint32_t x, uint32_t width)
{
    for (; x < width; x += 8, px += 32) {
        const uint32_t n = std::min<uint32_t>(8, width - x);
        const uint32_t all = topBits(px, n);
        for (int p = 0; p < 4; ++p)
            if (row.plane[p]) putDots(row.plane[p] + x * row.bits / 8, planeDots(all, row.byte[p]), row.bits);
    }
}

#if defined(__SSE2__)
// Dots as the vector steps gather them, pixel 0 first (bit j = pixel j of eight): entry b is what
// putDots writes for them, pixel 0 leftmost, each dot a full level of Bits bits.
template <int Bits>
constexpr std::array<uint32_t, 256> gatheredTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t b = 0; b < 256; ++b)
        for (int j = 0; j < 8; ++j)
            if (b & (1u << j)) t[b] |= ((1u << Bits) - 1) << ((7 - j) * Bits);
    return t;
}
constexpr auto kGathered1 = gatheredTable<1>();
constexpr auto kGathered2 = gatheredTable<2>();
constexpr auto kGathered4 = gatheredTable<4>();

// Writes eight pixels' gathered dots at `bits` (1, 2 or 4) a pixel.
inline void putGatheredDots(uint8_t* out, uint32_t dots, uint32_t bits)
{
    if (bits == 1) {
        out[0] = static_cast<uint8_t>(kGathered1[dots]);
    } else if (bits == 2) {
        const uint32_t v = kGathered2[dots];
        out[0] = static_cast<uint8_t>(v >> 8);
        out[1] = static_cast<uint8_t>(v);
    } else {
        const uint32_t v = kGathered4[dots];
        out[0] = static_cast<uint8_t>(v >> 24);
        out[1] = static_cast<uint8_t>(v >> 16);
        out[2] = static_cast<uint8_t>(v >> 8);
        out[3] = static_cast<uint8_t>(v);
    }
}

// Sixteen pixels of four ink bytes (v[0] pixels 0-3 ... v[3] pixels 12-15) regrouped by byte:
// plane[b] holds byte b of pixels 0 to 15 in order.
inline void byteRows(const __m128i (&v)[4], __m128i (&plane)[4])
{
    const __m128i a = _mm_unpacklo_epi8(v[0], v[1]), b = _mm_unpackhi_epi8(v[0], v[1]);
    const __m128i c = _mm_unpacklo_epi8(v[2], v[3]), d = _mm_unpackhi_epi8(v[2], v[3]);
    const __m128i e = _mm_unpacklo_epi8(a, b), f = _mm_unpackhi_epi8(a, b);  // pixels 0-7, even then odd
    const __m128i g = _mm_unpacklo_epi8(c, d), h = _mm_unpackhi_epi8(c, d);  // pixels 8-15
    const __m128i i = _mm_unpacklo_epi32(e, g), j = _mm_unpackhi_epi32(e, g);  // even pixels: bytes 0, 1 | 2, 3
    const __m128i k = _mm_unpacklo_epi32(f, h), l = _mm_unpackhi_epi32(f, h);  // odd pixels
    plane[0] = _mm_unpacklo_epi8(i, k);
    plane[1] = _mm_unpackhi_epi8(i, k);
    plane[2] = _mm_unpacklo_epi8(j, l);
    plane[3] = _mm_unpackhi_epi8(j, l);
}

// Writes each plane's dots of sixteen pixels from pixel x on (bit j of dots[p] is pixel x + j).
inline void writeDots(const ScreenRow& row, const uint32_t (&dots)[4], uint32_t x)
{
    for (int p = 0; p < 4; ++p) {
        if (!row.plane[p] || !dots[p]) continue;
        uint8_t* out = row.plane[p] + x * row.bits / 8;
        putGatheredDots(out, dots[p] & 0xFF, row.bits);
        putGatheredDots(out + row.bits, dots[p] >> 8, row.bits);
    }
}

// Screens sixteen pixels of inks (v[0] pixels x to x + 3 ... v[3] pixels x + 12 to x + 15) into
// the cleared planes. Sixteen pixels without an ink byte of 128 or more (white paper, light tints:
// most of a page) write nothing at all.
inline void screenBlock(const ScreenRow& row, const __m128i (&v)[4], uint32_t x)
{
    const __m128i any = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
    if (!_mm_movemask_epi8(any)) return;
    __m128i bytes[4];
    byteRows(v, bytes);
    uint32_t dots[4];
    // The top bit of each byte is the dot, pixel 0 first.
    for (int p = 0; p < 4; ++p) dots[p] = static_cast<uint32_t>(_mm_movemask_epi8(bytes[row.byte[p]]));
    writeDots(row, dots, x);
}

// Screens pixels [x, end) of a row of inks sixteen pixels a step, x a multiple of 16 and ink
// pixel x; returns the first pixel left for screenPixels.
uint32_t screenSixteen(const ScreenRow& row, const uint8_t* ink, uint32_t x, uint32_t end)
{
    for (; x + 16 <= end; x += 16, ink += 64) {
        __m128i v[4];
        for (int i = 0; i < 4; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink + 16 * i));
        screenBlock(row, v, x);
    }
    return x;
}

// As screenSixteen, straight from band pixels converted as ColorTransferPlain converts them: ink
// b (b = 0-2) is the complement of byte b less black, the least complement, which comes to the
// pixel's greatest byte less byte b; black is 255 less the greatest byte. So the dots come from
// the pixels' bytes with one maximum and a subtraction a plane, and white paper costs a load and a
// compare.
// Pixels [x, end) as screenSixteen takes them, px pixel x.
uint32_t screenPlainSixteen(const ScreenRow& row, const uint8_t* px, uint32_t x, uint32_t end)
{
    const __m128i tags = _mm_set1_epi32(static_cast<int>(0xFF000000u)), ones = _mm_set1_epi32(-1);
    for (; x + 16 <= end; x += 16, px += 64) {
        __m128i v[4];
        for (int i = 0; i < 4; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 16 * i));
        // White pixels (bytes 0-2 all 0xFF, whatever their tag) have no ink at all.
        const __m128i all = _mm_and_si128(_mm_and_si128(v[0], v[1]), _mm_and_si128(v[2], v[3]));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(all, tags), ones)) == 0xFFFF) continue;
        __m128i bytes[4];
        byteRows(v, bytes);
        const __m128i most = _mm_max_epu8(bytes[0], _mm_max_epu8(bytes[1], bytes[2]));
        const uint32_t dots[4] = {static_cast<uint32_t>(_mm_movemask_epi8(_mm_sub_epi8(most, bytes[0]))),
                                  static_cast<uint32_t>(_mm_movemask_epi8(_mm_sub_epi8(most, bytes[1]))),
                                  static_cast<uint32_t>(_mm_movemask_epi8(_mm_sub_epi8(most, bytes[2]))),
                                  static_cast<uint32_t>(_mm_movemask_epi8(_mm_xor_si128(most, ones)))};
        writeDots(row, dots, x);
    }
    return x;
}
#endif

uint32_t matrixDepth(const SorterDC& dc)
{
    uint16_t bits = pageGet<meta::PageInfo::wBitsMode>(dc) & 0x7FFF;
    return bits == 1 ? 2 : bits == 4 ? 4 : 1;
}

bool fourPlanePage(const SorterDC& dc) { return pageGet<meta::PageInfo::bitPerColor>(dc) == 2; }

// Reads the tile geometry of one dither type from the configuration file (defaults without one).
DitherCells readCells(CfgIni* cfg, const SorterDC& dc, uint16_t type)
{
    DitherCells cells;
    cells.type = type;
    cells.bitsPerPixel = matrixDepth(dc);
    if (type == 5) {
        uint16_t media = pageGet<meta::PageInfo::wMediaCode>(dc);
        const char* kind = media == 6 || media == 8 ? "TRANS" : media == 10 ? "COATED" : "PLAIN";
        std::string section = std::string("FINE_") + kind + "_600";
        static constexpr uint32_t kDefaults[4] = {88, 88, 80, 128};
        for (int p = 0; p < 4; ++p) {
            std::string key = std::string(1, kPlanes[p]) + "_WIDTH_" + kind;
            uint32_t w = CfgIniGetInt(cfg, section, key, kDefaults[p]);
            for (int k = 0; k < 2; ++k) cells.width[k * 4 + p] = cells.height[k * 4 + p] = w;
        }
        return cells;
    }
    const char* section = type == 8 ? "2BIT_DITHER_INFO" : type == 9 ? "4BIT_DITHER_INFO" : "1BIT_DITHER_INFO";
    const char* tag = type == 8 ? "2BIT" : type == 9 ? "4BIT" : "";
    uint32_t fallback = type == 8 || type == 9 ? 80 : 88;
    for (int k = 0; k < 2; ++k)
        for (int p = 0; p < 4; ++p) {
            std::string stem = std::string(1, kPlanes[p]) + tag;
            const char* kind = k == 0 ? "PLAIN_SMOOTH" : "PLAIN_DETAIL";
            cells.width[k * 4 + p] = CfgIniGetInt(cfg, section, stem + "_WIDTH_" + kind, fallback);
            cells.height[k * 4 + p] = CfgIniGetInt(cfg, section, stem + "_HEIGHT_" + kind, fallback);
        }
    if (type == 8 || type == 9) {
        cells.baseFileIndex = CfgIniGetInt(cfg, section, "BASE_FILE_INDEX", 112);
        cells.segment = CfgIniGetInt(cfg, section, "SEGMENT", 112);
    }
    return cells;
}

FILE* openWindowsFile(const std::string& windowsPath)
{
    auto host = ps::fs::toHostPath(ps::to_utf16(windowsPath));
    return host ? std::fopen(host->c_str(), "rb") : nullptr;
}

uint32_t screenBits(const SorterDC& dc) { return 1u << (jobGet<meta::JobInfo::bCMSBitMode>(dc) & 3); }

size_t screenRowBytes(const SorterDC& dc)
{
    return (static_cast<size_t>(dc.wBandWidth) * screenBits(dc) + 31) / 32 * 4;
}

// The band's lines that lie on the page: a short last band screens only its own.
uint32_t pageLinesOfBand(const SorterDC& dc)
{
    const uint32_t pageHeight = pageGet<meta::PageInfo::wPageHeight>(dc);
    const uint32_t top = static_cast<uint32_t>(dc.wCurBandNo) * dc.wBandHeight;
    return top >= pageHeight ? 0 : std::min<uint32_t>(dc.wBandHeight, pageHeight - top);
}

// Clears the planes the page draws, one band's rows.
void clearPlanes(const SorterDC& dc, uint8_t* const (&planes)[4])
{
    for (int p = 0; p < 4; ++p)
        if (planes[p] && (p == 3 || !isMonochrome(dc))) std::memset(planes[p], 0, screenRowBytes(dc) * dc.wBandHeight);
}

// Where band row y of the planes is screened to.
ScreenRow screenRowAt(const SorterDC& dc, uint8_t* const (&planes)[4], uint32_t y)
{
    const bool blackOnly = isMonochrome(dc);
    const size_t offset = static_cast<size_t>(y) * screenRowBytes(dc);
    ScreenRow row;
    row.bits = screenBits(dc);
    for (int p = blackOnly ? 3 : 0; p < 4; ++p) {
        row.plane[p] = planes[p] ? planes[p] + offset : nullptr;
        row.byte[p] = blackOnly ? 0 : p;
    }
    return row;
}

// Screens pixels [x, end) of one row into its cleared planes, x a multiple of 16 and ink pixel x.
void screenSpan(const ScreenRow& row, const uint8_t* ink, uint32_t x, uint32_t end)
{
    const uint32_t first = x;
#if defined(__SSE2__)
    if (row.bits <= 4) x = screenSixteen(row, ink, x, end);
#endif
    screenPixels(row, ink + static_cast<size_t>(x - first) * 4, x, end);
}

// Screens band rows [first, first + rows) from ink holding just those rows into the cleared planes.
void screenRows(const SorterDC& dc, const uint8_t* ink, uint32_t first, uint32_t rows, uint8_t* const (&planes)[4])
{
    const uint32_t width = dc.wBandWidth;
    for (uint32_t y = first; y < first + rows; ++y)
        screenSpan(screenRowAt(dc, planes, y), ink + static_cast<size_t>(y - first) * width * 4, 0, width);
}

// Whether white paper makes no dot through this transfer (it does under some colour adjustments).
// Then the paper that drawing never touched needs neither converting nor screening: the planes
// start cleared.
bool paperMakesNoDots(SorterDC& dc, ColorTransferFn transfer, uint8_t* work)
{
    const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    transfer(&dc, white, work, 1, 1);
    return !((work[0] | work[1] | work[2] | work[3]) & 0x80);
}

// Rows a strip of the renderer's own path converts and screens at once: its inks (four bytes a
// pixel) stay within the processor's second-level cache between the two steps.
constexpr size_t kStripBytes = 64 * 1024;

}  // namespace

int SetupDither(SorterDC& dc, uint16_t ditherType)
{
    const std::string stem = DriverDirectory() + "\\" + dc.szPrefix;
    auto host = ps::fs::toHostPath(ps::to_utf16(stem + "CFG.ini"));
    auto cfg = host ? CfgIniOpen(host->string()) : nullptr;
    FreeDitherCells(dc);
    FreeDitherMatrices(dc);
    auto cells = std::make_shared<DitherCells>(readCells(cfg.get(), dc, ditherType));
    if (cfg) CfgIniClose(cfg.get());
    const bool allPlanes = fourPlanePage(dc);
    auto matrices = std::make_shared<DitherMatrices>();
    for (int s = 0; s < kDitherStores; ++s) {
        if (!allPlanes && s % 4 != kKPlane) continue;
        size_t tile = (static_cast<size_t>(cells->width[s]) * cells->bitsPerPixel + 7) / 8 * cells->height[s];
        // Without memory there is no store and no matrix file; the page prints all the same.
        if (!matrices->store[s].allocate(256 * tile)) return 0;
    }
    dc.pDitherCells = cells;
    dc.pDitherMatrices = matrices;
    const char depth = cells->bitsPerPixel == 2 ? '2' : cells->bitsPerPixel == 4 ? '4' : '1';
    for (int s = 0; s < kDitherStores; ++s) {
        if (!allPlanes && s % 4 != kKPlane) continue;
        std::string name = stem + (s < 4 ? 'S' : 'D') + kPlanes[s % 4] + depth + ".bin";
        FILE* file = openWindowsFile(name);
        if (!file) return 0;
        auto& store = matrices->store[s];
        size_t got = std::fread(store.data(), 1, store.size(), file);
        (void)got;  // a short file leaves the rest of its store at 0
        std::fclose(file);
    }
    return 1;
}

bool DitherStore::allocate(size_t bytes)
{
    bytes_.reset(static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1)));
    size_ = bytes_ ? bytes : 0;
    return bytes_ != nullptr;
}

void FreeDitherCells(SorterDC& dc) { dc.pDitherCells.reset(); }

void FreeDitherMatrices(SorterDC& dc) { dc.pDitherMatrices.reset(); }

int RastHalftone_ben(SorterDC& dc, const uint8_t* ink, uint8_t* c, uint8_t* m, uint8_t* y, uint8_t* k)
{
    uint8_t* const planes[4] = {c, m, y, k};
    clearPlanes(dc, planes);
    screenRows(dc, ink, 0, pageLinesOfBand(dc), planes);
    return 1;
}

void ConvertAndScreenBand(SorterDC& dc, ColorTransferFn transfer, uint8_t* rgb, uint8_t* work,
                          uint8_t* const (&planes)[4], bool whitenAfter)
{
    clearPlanes(dc, planes);
    const uint32_t lines = pageLinesOfBand(dc), width = dc.wBandWidth;
    const size_t rowPixels = static_cast<size_t>(width) * 4;
    if (!paperMakesNoDots(dc, transfer, work)) {
        const uint32_t strip = static_cast<uint32_t>(std::max<size_t>(1, kStripBytes / std::max<size_t>(rowPixels, 1)));
        for (uint32_t y = 0; y < lines; y += strip) {
            const uint32_t rows = std::min(strip, lines - y);
            transfer(&dc, rgb + y * rowPixels, work, dc.wBandWidth, static_cast<uint16_t>(rows));
            screenRows(dc, work, y, rows, planes);
        }
        return;
    }
    // Only the columns drawing touched, in whole steps of sixteen pixels; a text band is mostly
    // paper, and reading it is the larger part of the work.
    const bool plain = transfer == ColorTransferPlain && !isMonochrome(dc) && screenBits(dc) <= 4;
    whitenAfter = whitenAfter && !dc.drawnArea.whole();
    for (uint32_t y = 0; y < lines; ++y) {
        auto [x0, x1] = dc.drawnArea.columns(y, width);
        if (x0 >= x1) continue;
        x0 &= ~15u;
        x1 = std::min(width, (x1 + 15) & ~15u);
        const ScreenRow row = screenRowAt(dc, planes, y);
        uint8_t* px = rgb + y * rowPixels;
        uint32_t x = x0;
#if defined(__SSE2__)
        if (plain) x = screenPlainSixteen(row, px + static_cast<size_t>(x0) * 4, x0, x1);
#else
        (void)plain;
#endif
        transfer(&dc, px + static_cast<size_t>(x) * 4, work, static_cast<uint16_t>(x1 - x), 1);
        screenSpan(row, work, x, x1);
        // Whiter than marked is no harm: the columns around the marks are white already.
        if (whitenAfter) std::memset(px + static_cast<size_t>(x0) * 4, 0xFF, static_cast<size_t>(x1 - x0) * 4);
    }
    if (whitenAfter) dc.drawnArea.whitenedRows(0, lines);
}

int ReverseBitsRow(uint8_t* row, int count)
{
    if (!row || count <= 0) return 0;
    for (int i = 0; i < count; ++i) {
        uint8_t b = row[i];
        b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
        b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
        row[i] = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    }
    return count;
}

}  // namespace render
