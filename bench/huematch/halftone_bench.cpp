// HueMatch's screening on A4 bands at 600 dpi, 2 bits, as the colour page gives them (white margins,
// flat swatches under a line of text, a gradient, a photograph): HalftoneBand against the plain rule
// it must match byte for byte, a row of thresholds laid out per pixel and a level counted per pixel.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "halftone_band.h"
#include "halftone_reference.h"

namespace {

constexpr int kWidth = 4992, kHeight = 256;  // one A4 band at 600 dpi
constexpr int kLeft = 354, kRight = 4606;     // the page's margins: no ink outside

enum Content { Swatches, Gradient, Photograph };

// The work planes and tags of one band of the colour page.
struct Band {
    cms::BandJob job{};
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight * 4);
    std::vector<std::uint8_t> ink[4];

    explicit Band(Content content)
    {
        job.source = pixels.data();
        job.sourceStride = std::size_t(kWidth) * 4;
        job.fourBytePixels = true;
        job.kind = cms::SourceKind::Colour;
        job.y = 1024;
        job.width = kWidth, job.height = kHeight;
        job.planes = 4;
        job.bitsExponent = 1;
        for (auto& plane : ink) plane.assign(std::size_t(kWidth) * kHeight, 0);
        for (int r = 0; r < kHeight; ++r)
            for (int c = kLeft; c < kRight; ++c) {
                std::uint8_t cmyk[4] = {}, tag = 1;
                const double fx = double(c - kLeft) / (kRight - kLeft), fy = double(r) / kHeight;
                if (content == Swatches) {
                    // Eight swatches of process colours and mixes, a line of type above them.
                    static constexpr std::uint8_t kSwatch[8][4] = {
                        {255, 0, 0, 0},   {0, 255, 0, 0},     {0, 0, 255, 0},   {0, 0, 0, 255},
                        {0, 255, 255, 0}, {255, 40, 255, 30}, {255, 255, 0, 0}, {60, 50, 50, 90}};
                    const int swatch = (c - kLeft) / 531;
                    if (r < 60) {
                        if ((c % 29 < 3 || r % 19 < 2) && (c / 40) % 5 != 4) cmyk[3] = 255, tag = 2;
                    } else if (r > 90 && (c - kLeft) % 531 < 470) {
                        std::copy_n(kSwatch[swatch], 4, cmyk);
                    }
                } else if (content == Gradient) {
                    cmyk[0] = std::uint8_t(255 * fx), cmyk[1] = std::uint8_t(128 * (1 - fx));
                    cmyk[2] = std::uint8_t(255 * (1 - fx));
                } else if (c < kLeft + 2125) {
                    tag = 0;
                    const double wave = 0.5 + 0.25 * std::sin(fx * 40) * std::cos(fy * 9);
                    cmyk[0] = std::uint8_t(200 * wave), cmyk[1] = std::uint8_t(120 * (1 - wave) + 30 * fy);
                    cmyk[2] = std::uint8_t(90 * fx + 60 * wave), cmyk[3] = std::uint8_t(40 * wave * fy);
                }
                for (int p = 0; p < 4; ++p) ink[p][std::size_t(r) * kWidth + c] = cmyk[p];
                pixels[(std::size_t(r) * kWidth + c) * 4 + 3] = tag;
            }
    }
};

const Band& band(Content content)
{
    static const Band bands[] = {Band(Swatches), Band(Gradient), Band(Photograph)};
    return bands[content];
}

constexpr std::size_t kLineBytes = kWidth / 4;

void BM_HalftoneBand(benchmark::State& state, Content content)
{
    const Band& b = band(content);
    std::vector<std::uint8_t> out(kLineBytes * kHeight * 4);
    for (auto _ : state) {
        state.PauseTiming();
        cms::WorkPlanes planes;
        if (planes.allocate(4, kHeight, kWidth) != 0) state.SkipWithError("no memory");
        for (int p = 0; p < 4; ++p) std::memcpy(planes.plane(p), b.ink[p].data(), b.ink[p].size());
        state.ResumeTiming();
        cms::HalftoneBand(b.job, planes, out.data(), kLineBytes);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_PlainRule(benchmark::State& state, Content content)
{
    const Band& b = band(content);
    std::vector<std::uint8_t> out(kLineBytes * kHeight * 4);
    const std::uint8_t* work[4] = {b.ink[0].data(), b.ink[1].data(), b.ink[2].data(), b.ink[3].data()};
    for (auto _ : state) {
        cms::test::referenceHalftoneBand(b.job, work, kWidth, out.data(), kLineBytes);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK_CAPTURE(BM_HalftoneBand, swatches, Swatches)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainRule, swatches, Swatches)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HalftoneBand, gradient, Gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainRule, gradient, Gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HalftoneBand, photograph, Photograph)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainRule, photograph, Photograph)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Work planes come from the heap, as a long print job's do, not freshly mapped pages each band.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("HalftoneBand / the plain rule, time per band",
                           {{"BM_HalftoneBand/swatches", "BM_PlainRule/swatches", "<= 0.33"},
                            {"BM_HalftoneBand/gradient", "BM_PlainRule/gradient", "<= 0.33"},
                            {"BM_HalftoneBand/photograph", "BM_PlainRule/photograph", "<= 0.33"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
