// Band coders against their public peers on A4 600-dpi bands: our JBIG1 coder against libjbig with
// the same options (same bytes asserted first) and against the bit-by-bit coder it replaced, the
// row-delta and LZ coders beside zlib, and band turning against memcpy. Prints MB/s of raw plane and
// the time ratios. `--planes DIR` adds the band planes of a real page, as `prndecode --planes DIR`
// writes them (plane-NNNN.pbm), as the kind "page".
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <jbig.h>
}

#include "band_turn.h"
#include "jbig_coder.h"
#include "jbig_reference.h"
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
            } else if (kind == "tint") {
                // A flat 2-bit tint as fills come out of the dither: level 1 everywhere, a line of
                // dots every eighth line and a stray dot here and there.
                b = (y % 8 == 4 && x % 2 == 0) || rng() % 200 == 0 ? 0x95 : 0x55;
            } else if (kind == "screen") {
                // A gradient's fine screen: two-byte patterns changing line by line, with noise.
                static constexpr uint8_t kRows[4][2] = {{0x15, 0x55}, {0x45, 0x54}, {0x55, 0x55}, {0x54, 0x45}};
                b = kRows[y % 4][x % 2];
                if (rng() % 10 == 0) b &= static_cast<uint8_t>(~(0x40 >> 2 * (rng() % 4)));
            } else {  // photo: noise whose density follows a smooth field
                double d = 0.5 + 0.45 * std::sin(x / 40.0) * std::cos(y / 30.0);
                uint8_t v = 0;
                for (int i = 0; i < 8; ++i) v = static_cast<uint8_t>((v << 1) | ((rng() % 1000) < d * 1000 ? 1 : 0));
                b = v;
            }
        }
    return band;
}

const std::vector<std::string> kKinds = {"white", "text", "grey", "tint", "screen", "photo", "text1"};

std::map<std::string, Band>& bands()
{
    static std::map<std::string, Band> all = [] {
        std::map<std::string, Band> m;
        for (const auto& k : kKinds) m.emplace(k, makeBand(k));
        return m;
    }();
    return all;
}

// A real page's band planes, from --planes.
struct PagePlane {
    uint32_t lineBytes, lines;
    std::vector<uint8_t> bits;
};
std::vector<PagePlane> g_page;

bool loadPage(const std::filesystem::path& dir)
{
    for (int i = 1;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "plane-%04d.pbm", i);
        std::ifstream in(dir / name, std::ios::binary);
        if (!in) break;
        std::string magic;
        uint32_t width = 0, height = 0;
        in >> magic >> width >> height;
        in.get();
        if (magic != "P4" || width == 0 || width % 8 || height == 0) return false;
        PagePlane plane{width / 8, height, std::vector<uint8_t>(size_t(width / 8) * height)};
        if (!in.read(reinterpret_cast<char*>(plane.bits.data()), static_cast<std::streamsize>(plane.bits.size())))
            return false;
        g_page.push_back(std::move(plane));
    }
    return !g_page.empty();
}

void collect(unsigned char* start, size_t len, void* file)
{
    auto* out = static_cast<std::vector<uint8_t>*>(file);
    out->insert(out->end(), start, start + len);
}

std::vector<uint8_t> libjbig(const uint8_t* plane, uint32_t lineBytes, uint32_t lines)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(lineBytes) * lines);
    unsigned char* bitmaps[1] = {const_cast<unsigned char*>(plane)};
    jbg_enc_state state;
    jbg_enc_init(&state, lineBytes * 8, lines, 1, bitmaps, collect, &out);
    jbg_enc_layers(&state, 0);
    jbg_enc_options(&state, 0, JBG_TPBON | JBG_LRLTWO, lines, 0, 0);
    jbg_enc_out(&state);
    jbg_enc_free(&state);
    return out;
}

std::vector<uint8_t> ours(const uint8_t* plane, uint32_t lineBytes, uint32_t lines)
{
    // The band end codes into a scratch it keeps; so does this, to time the coder alone.
    static std::vector<uint8_t> scratch;
    scratch.resize(std::max(scratch.size(), size_t(lineBytes) * lines * 2 + 64));
    SorterDC dc;
    uint32_t n = render::DJZCompressBand(&dc, plane, scratch.data(), static_cast<uint32_t>(scratch.size()),
                                         static_cast<int>(lineBytes * 8), static_cast<int>(lines));
    return std::vector<uint8_t>(scratch.begin(), scratch.begin() + n);
}

std::vector<uint8_t> reference(const uint8_t* plane, uint32_t lineBytes, uint32_t lines)
{
    return jbig_reference::encodePlane(plane, static_cast<int>(lineBytes), static_cast<int>(lines),
                                       static_cast<int>(lines));
}

// The band kinds, and the real page when --planes gave one.
std::vector<std::string> jbigKinds()
{
    std::vector<std::string> kinds = kKinds;
    if (!g_page.empty()) kinds.push_back("page");
    return kinds;
}

using Coder = std::vector<uint8_t> (*)(const uint8_t*, uint32_t, uint32_t);

// Codes the kind's planes once with the coder; the raw bytes coded.
int64_t codeKind(const std::string& kind, Coder coder)
{
    if (kind == "page") {
        int64_t raw = 0;
        for (const PagePlane& p : g_page) {
            benchmark::DoNotOptimize(coder(p.bits.data(), p.lineBytes, p.lines));
            raw += int64_t(p.bits.size());
        }
        return raw;
    }
    const Band& band = bands().at(kind);
    benchmark::DoNotOptimize(coder(band.plane.data(), band.lineBytes(), kLines));
    return int64_t(band.plane.size());
}

// Whether our coder gives libjbig's bytes (behind its 20-byte BIH) on every plane of the kind.
bool sameAsLibjbig(const std::string& kind)
{
    auto same = [](const uint8_t* plane, uint32_t lineBytes, uint32_t lines) {
        auto theirs = libjbig(plane, lineBytes, lines);
        return std::vector<uint8_t>(theirs.begin() + 20, theirs.end()) == ours(plane, lineBytes, lines);
    };
    if (kind != "page") return same(bands().at(kind).plane.data(), bands().at(kind).lineBytes(), kLines);
    for (const PagePlane& p : g_page)
        if (!same(p.bits.data(), p.lineBytes, p.lines)) return false;
    return true;
}

void BM_JbigOurs(benchmark::State& state, std::string kind)
{
    if (!sameAsLibjbig(kind)) {
        state.SkipWithError("output differs from libjbig");
        return;
    }
    int64_t raw = 0;
    for (auto _ : state) raw += codeKind(kind, ours);
    state.SetBytesProcessed(raw);
}

void BM_JbigReference(benchmark::State& state, std::string kind)
{
    int64_t raw = 0;
    for (auto _ : state) raw += codeKind(kind, reference);
    state.SetBytesProcessed(raw);
}

void BM_JbigLibjbig(benchmark::State& state, std::string kind)
{
    int64_t raw = 0;
    for (auto _ : state) raw += codeKind(kind, libjbig);
    state.SetBytesProcessed(raw);
}

void BM_RowDelta(benchmark::State& state, std::string kind)
{
    const Band& band = bands().at(kind);
    std::vector<uint8_t> out(band.plane.size() * 2 + 8 * kLines + 64);
    for (auto _ : state)
        benchmark::DoNotOptimize(render::RowDeltaCoder().code({band.plane.data(), band.lineBytes(), kLines}, out));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.plane.size()));
}

void BM_WordLz(benchmark::State& state, std::string kind)
{
    const Band& band = bands().at(kind);
    std::vector<uint8_t> out(band.plane.size() + 8 * kLines + 64);
    const render::WordLzCoder coder(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(coder.code({band.plane.data(), band.lineBytes(), kLines}, out));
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
        std::printf("\nJBIG1 time ratios, ours / libjbig (target <= 1.0) and bit-by-bit coder / ours (speed-up):\n");
        for (const auto& kind : jbigKinds()) {
            double a = times_["JbigOurs/" + kind], b = times_["JbigLibjbig/" + kind], r = times_["JbigReference/" + kind];
            if (a > 0 && b > 0) std::printf("  %-6s %.2f   %.2fx\n", kind.c_str(), a / b, r > 0 ? r / a : 0.0);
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
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--planes=", 0) != 0) continue;
        if (!loadPage(arg.substr(9))) {
            std::fprintf(stderr, "jbig_bench: %s: no band planes (plane-0001.pbm ...)\n", arg.c_str() + 9);
            return 2;
        }
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
    for (const auto& kind : jbigKinds()) {
        benchmark::RegisterBenchmark(("JbigOurs/" + kind).c_str(), BM_JbigOurs, kind);
        benchmark::RegisterBenchmark(("JbigReference/" + kind).c_str(), BM_JbigReference, kind);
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
