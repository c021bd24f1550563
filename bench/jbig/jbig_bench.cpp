// Band coders against their public peers on A4 600-dpi bands: our JBIG1 coder against libjbig with
// the same options (same bytes asserted first), the row-delta and LZ coders beside zlib, and band
// turning against memcpy. Prints MB/s of raw plane and the time ratios.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <jbig.h>
}

#include "band_turn.h"
#include "jbig_coder.h"
#include "row_delta.h"
#include "sorter_dc.h"
#include "word_lz.h"

namespace {

constexpr uint32_t kWidth = 4992, kLines = 256;

struct Band {
    uint32_t bits;
    std::vector<uint8_t> plane;
    uint32_t lineBytes() const { return kWidth * bits / 8; }
};

// Plane kinds at 2 bits per pixel (and one 1-bit text band).
Band makeBand(const std::string& kind)
{
    uint32_t bits = kind == "text1" ? 1 : 2;
    Band band{bits, std::vector<uint8_t>(size_t(kWidth) * bits / 8 * kLines, 0)};
    std::mt19937 rng(7);
    uint32_t lb = band.lineBytes();
    for (uint32_t y = 0; y < kLines; ++y)
        for (uint32_t x = 0; x < lb; ++x) {
            uint8_t& b = band.plane[size_t(y) * lb + x];
            if (kind == "white") continue;
            if (kind == "text" || kind == "text1") {
                // Glyph-like strokes: short runs on text lines, blank leading between them.
                bool line = (y % 60) > 10 && (y % 60) < 50;
                b = line && (rng() % 7 == 0) ? static_cast<uint8_t>(0xF0 >> (rng() % 4)) : 0;
            } else if (kind == "grey") {
                b = static_cast<uint8_t>(((x + y) % 4 == 0) ? 0x88 : ((x + y) % 4 == 2 ? 0x22 : 0));  // screen
            } else {  // photo: noise whose density follows a smooth field
                double d = 0.5 + 0.45 * std::sin(x / 40.0) * std::cos(y / 30.0);
                uint8_t v = 0;
                for (int i = 0; i < 8; ++i) v = static_cast<uint8_t>((v << 1) | ((rng() % 1000) < d * 1000 ? 1 : 0));
                b = v;
            }
        }
    return band;
}

const std::vector<std::string> kKinds = {"white", "text", "grey", "photo", "text1"};

std::map<std::string, Band>& bands()
{
    static std::map<std::string, Band> all = [] {
        std::map<std::string, Band> m;
        for (const auto& k : kKinds) m.emplace(k, makeBand(k));
        return m;
    }();
    return all;
}

void collect(unsigned char* start, size_t len, void* file)
{
    auto* out = static_cast<std::vector<uint8_t>*>(file);
    out->insert(out->end(), start, start + len);
}

std::vector<uint8_t> libjbig(const Band& band)
{
    std::vector<uint8_t> out;
    out.reserve(band.plane.size());
    unsigned char* bitmaps[1] = {const_cast<unsigned char*>(band.plane.data())};
    jbg_enc_state state;
    jbg_enc_init(&state, band.lineBytes() * 8, kLines, 1, bitmaps, collect, &out);
    jbg_enc_layers(&state, 0);
    jbg_enc_options(&state, 0, JBG_TPBON | JBG_LRLTWO, kLines, 0, 0);
    jbg_enc_out(&state);
    jbg_enc_free(&state);
    return out;
}

std::vector<uint8_t> ours(const Band& band)
{
    SorterDC dc;
    std::vector<uint8_t> out(band.plane.size() * 2 + 64);
    uint32_t n = render::DJZCompressBand(&dc, band.plane.data(), out.data(), static_cast<uint32_t>(out.size()),
                                         static_cast<int>(band.lineBytes() * 8), kLines);
    out.resize(n);
    return out;
}

std::map<std::string, double> g_ours, g_peer;

void BM_JbigOurs(benchmark::State& state, std::string kind)
{
    const Band& band = bands().at(kind);
    auto theirs = libjbig(band);
    if (std::vector<uint8_t>(theirs.begin() + 20, theirs.end()) != ours(band)) {
        state.SkipWithError("output differs from libjbig");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ours(band));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.plane.size()));
}

void BM_JbigLibjbig(benchmark::State& state, std::string kind)
{
    const Band& band = bands().at(kind);
    for (auto _ : state) benchmark::DoNotOptimize(libjbig(band));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.plane.size()));
}

void BM_RowDelta(benchmark::State& state, std::string kind)
{
    const Band& band = bands().at(kind);
    std::vector<uint8_t> out(band.plane.size() * 2 + 8 * kLines + 64);
    for (auto _ : state)
        benchmark::DoNotOptimize(render::CompressRowRLE(band.plane.data(), out.data(), static_cast<uint32_t>(out.size()),
                                                        band.lineBytes(), kLines));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.plane.size()));
}

void BM_WordLz(benchmark::State& state, std::string kind)
{
    const Band& band = bands().at(kind);
    std::vector<uint8_t> out(band.plane.size() + 8 * kLines + 64), scratch(band.lineBytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(render::CompressWordLZ(band.plane.data(), static_cast<uint32_t>(band.plane.size()),
                                                        out.data(), static_cast<uint32_t>(out.size()), band.lineBytes(),
                                                        scratch.data(), true));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.plane.size()));
}

void BM_Zlib1(benchmark::State& state, std::string kind)
{
    const Band& band = bands().at(kind);
    std::vector<uint8_t> out(compressBound(band.plane.size()));
    for (auto _ : state) {
        uLongf size = out.size();
        compress2(out.data(), &size, band.plane.data(), band.plane.size(), 1);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.plane.size()));
}

void BM_TurnAndAlign(benchmark::State& state)
{
    Band band = bands().at("photo");
    for (auto _ : state) {
        render::TurnPlane180(band.plane.data(), band.lineBytes(), kLines, band.lineBytes() - 4, 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.plane.size()));
}

void BM_Memcpy(benchmark::State& state)
{
    const Band& band = bands().at("photo");
    std::vector<uint8_t> copy(band.plane.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), band.plane.data(), band.plane.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.plane.size()));
}

// Collects each run's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();  // CPU time: steady on a busy machine
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nJBIG1 time ratio ours / libjbig (target <= 1.0):\n");
        for (const auto& kind : kKinds) {
            double a = times_["JbigOurs/" + kind], b = times_["JbigLibjbig/" + kind];
            if (a > 0 && b > 0) std::printf("  %-6s %.2f\n", kind.c_str(), a / b);
        }
        double turn = times_["TurnAndAlign"], copy = times_["Memcpy"];
        if (turn > 0 && copy > 0)
            std::printf("turn+align bandwidth / memcpy bandwidth (target >= 0.5): %.2f\n", copy / turn);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const auto& kind : kKinds) {
        benchmark::RegisterBenchmark(("JbigOurs/" + kind).c_str(), BM_JbigOurs, kind);
        benchmark::RegisterBenchmark(("JbigLibjbig/" + kind).c_str(), BM_JbigLibjbig, kind);
    }
    for (const auto& kind : kKinds) {
        benchmark::RegisterBenchmark(("RowDelta/" + kind).c_str(), BM_RowDelta, kind);
        benchmark::RegisterBenchmark(("WordLz/" + kind).c_str(), BM_WordLz, kind);
        benchmark::RegisterBenchmark(("Zlib1/" + kind).c_str(), BM_Zlib1, kind);
    }
    benchmark::RegisterBenchmark("TurnAndAlign", BM_TurnAndAlign);
    benchmark::RegisterBenchmark("Memcpy", BM_Memcpy);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
