// The renderer's own colour path on an A4 600-dpi band (4,960 x 256 pixels): band pixels to 2-bit
// ink planes by the plain transfer and the threshold screen, as band end runs it (converted and
// screened together, a few rows at a time) against converting the whole band into the work buffer
// and screening that, on white paper, a text-like band (marks on paper) and a photo band. Prints
// Mpx/s and the time ratios.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "colour.h"
#include "dither.h"
#include "sorter_dc.h"

namespace {

constexpr uint16_t kWidth = 4960, kHeight = 256;
constexpr uint32_t kBits = 2;
constexpr size_t kRowBytes = (kWidth * kBits + 31) / 32 * 4;

enum class Kind { Paper, Text, Photo };

// One band of the page with its work buffer and planes, the page's colour state as set-up leaves it.
struct Band {
    SorterDC dc;
    std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t{kWidth} * kHeight * 4, 0xFF);
    std::vector<uint8_t> work = std::vector<uint8_t>(rgb.size());
    std::vector<uint8_t> planes[4] = {std::vector<uint8_t>(kRowBytes * kHeight), std::vector<uint8_t>(kRowBytes * kHeight),
                                      std::vector<uint8_t>(kRowBytes * kHeight), std::vector<uint8_t>(kRowBytes * kHeight)};
    uint8_t* const plane[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};

    explicit Band(Kind kind)
    {
        dc.wBandWidth = kWidth;
        dc.wBandHeight = kHeight;
        meta::JobInfo::bCMSBitMode::write(dc.JobInfo.data(), 1);  // 2 bits a pixel
        meta::PageInfo::wPageHeight::write(dc.PageInfo.data(), kHeight);
        std::mt19937 rng(7);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                uint8_t* px = &rgb[(size_t{y} * kWidth + x) * 4];
                if (kind == Kind::Text && y % 46 < 40 && x % 44 < 40 && (x + y) % 7 < 3)
                    px[0] = px[1] = px[2] = 0;  // black strokes of glyphs in lines
                else if (kind == Kind::Photo)
                    for (int i = 0; i < 3; ++i) px[i] = static_cast<uint8_t>((x * (i + 1) + y * 3 + rng() % 23) & 0xFF);
            }
    }
};

void BM_ConvertAndScreen(benchmark::State& state, Kind kind)
{
    Band band(kind);
    for (auto _ : state) {
        render::ConvertAndScreenBand(band.dc, render::ColorTransferPlain, band.rgb.data(), band.work.data(), band.plane);
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_WholeBandThenScreen(benchmark::State& state, Kind kind)
{
    Band band(kind);
    for (auto _ : state) {
        render::ColorTransferPlain(&band.dc, band.rgb.data(), band.work.data(), kWidth, kHeight);
        render::RastHalftone_ben(band.dc, band.work.data(), band.plane[0], band.plane[1], band.plane[2], band.plane[3]);
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<RatioRow> rows;
    for (auto [name, kind] : {std::pair{"paper", Kind::Paper}, {"text", Kind::Text}, {"photo", Kind::Photo}}) {
        const std::string ours = std::string("ConvertAndScreen/") + name, peer = std::string("WholeBandThenScreen/") + name;
        benchmark::RegisterBenchmark(ours.c_str(), BM_ConvertAndScreen, kind);
        benchmark::RegisterBenchmark(peer.c_str(), BM_WholeBandThenScreen, kind);
        rows.push_back({ours, peer, "< 1"});
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("time ratio band end's way / whole band first", rows);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
