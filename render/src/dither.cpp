// Dither set-up from the driver's configuration and matrix files, and the renderer's threshold screen.
#include "dither.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

uint32_t matrixDepth(const SorterDC& dc)
{
    uint16_t bits = pageU16(dc, meta::page::wBitsMode) & 0x7FFF;
    return bits == 1 ? 2 : bits == 4 ? 4 : 1;
}

bool fourPlanePage(const SorterDC& dc) { return pageU16(dc, meta::page::bitPerColor) == 2; }

// Reads the tile geometry of one dither type from the configuration file (defaults without one).
DitherCells readCells(CfgIni* cfg, const SorterDC& dc, uint16_t type)
{
    DitherCells cells;
    cells.type = type;
    cells.bitsPerPixel = matrixDepth(dc);
    if (type == 5) {
        uint16_t media = pageU16(dc, meta::page::wMediaCode);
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
    try {
        for (int s = 0; s < kDitherStores; ++s) {
            if (!allPlanes && s % 4 != kKPlane) continue;
            size_t tile = (static_cast<size_t>(cells->width[s]) * cells->bitsPerPixel + 7) / 8 * cells->height[s];
            matrices->store[s].assign(256 * tile, 0);
        }
    } catch (const std::bad_alloc&) {
        return 0;  // no store and no matrix file; the page prints all the same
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

void FreeDitherCells(SorterDC& dc) { dc.pDitherCells.reset(); }

void FreeDitherMatrices(SorterDC& dc) { dc.pDitherMatrices.reset(); }

int RastHalftone_ben(SorterDC& dc, const uint8_t* ink, uint8_t* c, uint8_t* m, uint8_t* y, uint8_t* k)
{
    const uint32_t exponent = dc.JobInfo[meta::job::bCMSBitMode] & 3;
    const uint32_t bits = 1u << exponent;
    const uint32_t width = dc.wBandWidth, height = dc.wBandHeight;
    const size_t rowBytes = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    const bool blackOnly = isMonochrome(dc);
    uint8_t* planes[4] = {c, m, y, k};
    for (int p = 0; p < 4; ++p)
        if (planes[p] && (p == 3 || !blackOnly)) std::memset(planes[p], 0, rowBytes * height);
    const uint32_t pageHeight = pageU16(dc, meta::page::wPageHeight);
    const uint32_t top = static_cast<uint32_t>(dc.wCurBandNo) * height;
    const uint32_t end = std::min(top + height, pageHeight);
    const int first = blackOnly ? 3 : 0;
    for (uint32_t line = top; line < end; ++line) {
        const uint8_t* px = ink + static_cast<size_t>(line - top) * width * 4;
        const size_t row = static_cast<size_t>(line - top) * rowBytes;
        for (uint32_t x = 0; x < width; x += 8, px += 32) {
            const uint32_t n = std::min<uint32_t>(8, width - x);
            const uint32_t all = topBits(px, n);
            for (int p = first; p < 4; ++p) {
                if (!planes[p]) continue;
                const int byte = blackOnly ? 0 : p;  // a black-only page keeps K in every byte
                const uint32_t dots = planeDots(all, byte);
                uint8_t* out = planes[p] + row + x * bits / 8;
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
        }
    }
    return 1;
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
