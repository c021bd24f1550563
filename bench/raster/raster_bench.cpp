// Band drawing against pixman on an A4 600-dpi band (4,992 x 256 pixels of 32 bits): rectangle fills
// with the copy and XOR raster codes against pixman_fill, and 2,000 glyphs of 40 x 40 against
// pixman's OVER of a solid colour through an a1 mask. Prints Mpx/s and the time ratios.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "rasgraf.h"
#include "sorter_dc.h"

namespace {

constexpr uint32_t kWidth = 4992, kHeight = 256;
constexpr uint32_t kRectX = 96, kRectWidth = 4800;  // a full-height rectangle across the band
constexpr uint32_t kGlyphs = 2000, kGlyphSize = 40;

// A job context with a band of its own and the colour state set as a COLOR_ROP leaves it.
struct Band {
    SorterDC dc;
    Band(uint8_t rop3)
    {
        dc.wBandWidth = kWidth;
        dc.wBandHeight = kHeight;
        dc.rgbBand.reallocate(kWidth * kHeight * 4);
        std::memset(dc.rgbBand.data(), 0xFF, dc.rgbBand.size());
        dc.dwColorWord = 0x3366CC;
        dc.bRop3 = rop3;
    }
    uint32_t* pixels() { return reinterpret_cast<uint32_t*>(dc.rgbBand.data()); }
};

void BM_FillRect(benchmark::State& state, uint8_t rop3)
{
    Band band(rop3);
    for (auto _ : state) {
        render::FillRectSolid(band.dc, kRectX, 0, kRectWidth, kHeight);
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(kRectWidth) * kHeight * state.iterations() / 1e6,
                                                 benchmark::Counter::kIsRate);
}

void BM_PixmanFill(benchmark::State& state)
{
    Band band(0xF0);
    for (auto _ : state) {
        pixman_fill(band.pixels(), kWidth, 32, kRectX, 0, kRectWidth, kHeight, 0x013366CC);
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(kRectWidth) * kHeight * state.iterations() / 1e6,
                                                 benchmark::Counter::kIsRate);
}

// One glyph of text-like ink (about a third of the pixels), and where the 2,000 copies go.
struct Glyphs {
    std::vector<uint8_t> bitmap;     // rows of 5 bytes, most significant bit leftmost
    std::vector<uint32_t> a1;        // the same bits as pixman's a1 rows (one 32-bit word = 32 pixels)
    std::vector<std::pair<uint32_t, uint32_t>> at;
    Glyphs()
    {
        std::mt19937 rng(5);
        uint32_t rowBytes = (kGlyphSize + 7) / 8, a1Words = (kGlyphSize + 31) / 32;
        bitmap.assign(rowBytes * kGlyphSize, 0);
        a1.assign(a1Words * kGlyphSize, 0);
        for (uint32_t y = 0; y < kGlyphSize; ++y)
            for (uint32_t x = 0; x < kGlyphSize; ++x)
                if (rng() % 3 == 0) {
                    bitmap[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                    a1[y * a1Words + x / 32] |= 1u << (x % 32);  // pixman's a1 on a little-endian host
                }
        for (uint32_t i = 0; i < kGlyphs; ++i)
            at.emplace_back(rng() % (kWidth - kGlyphSize), rng() % (kHeight - kGlyphSize));
    }
};

const Glyphs& glyphs()
{
    static Glyphs g;
    return g;
}

void BM_DrawGlyph(benchmark::State& state)
{
    Band band(0xF0);
    const Glyphs& g = glyphs();
    for (auto _ : state) {
        for (const auto& [x, y] : g.at)
            render::DrawGlyph(band.dc, band.pixels(), g.bitmap.data(), 0, 0x3366CC, kWidth, kHeight, x, y, kGlyphSize,
                              kGlyphSize);
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(kGlyphs) * kGlyphSize * kGlyphSize * state.iterations() / 1e6,
                                                 benchmark::Counter::kIsRate);
}

void BM_PixmanGlyph(benchmark::State& state)
{
    Band band(0xF0);
    const Glyphs& g = glyphs();
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, band.pixels(), kWidth * 4);
    pixman_color_t colour = {0x3333, 0x6666, 0xCCCC, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a1, kGlyphSize, kGlyphSize, const_cast<uint32_t*>(g.a1.data()),
                                                    ((kGlyphSize + 31) / 32) * 4);
    for (auto _ : state) {
        for (const auto& [x, y] : g.at)
            pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, dest, 0, 0, 0, 0, static_cast<int32_t>(x),
                                     static_cast<int32_t>(y), kGlyphSize, kGlyphSize);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    pixman_image_unref(solid);
    pixman_image_unref(dest);
    state.counters["Mpx/s"] = benchmark::Counter(double(kGlyphs) * kGlyphSize * kGlyphSize * state.iterations() / 1e6,
                                                 benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("FillRectSolid/copy", BM_FillRect, uint8_t{0xF0});
    benchmark::RegisterBenchmark("FillRectSolid/xor", BM_FillRect, uint8_t{0x6A});
    benchmark::RegisterBenchmark("PixmanFill", BM_PixmanFill);
    benchmark::RegisterBenchmark("DrawGlyph", BM_DrawGlyph);
    benchmark::RegisterBenchmark("PixmanGlyph", BM_PixmanGlyph);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("time ratio ours / pixman", {{"FillRectSolid/copy", "PixmanFill", "<= 1.1"},
                                                        {"FillRectSolid/xor", "PixmanFill", "<= 2.0"},
                                                        {"DrawGlyph", "PixmanGlyph", "<= 1.0"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
