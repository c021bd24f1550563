// imgtuner_bench: ImgTuner's whole-page operations against OpenCV doing the same work, both
// single-threaded on the same A4 600 dpi page (4,960 × 7,016), then the ratio of the two times.
//
//   build/bin/imgtuner_bench            (add --benchmark_filter=Rotate to run a subset)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "imgtuner_api.h"
#include "test_raster.h"

namespace {

// Each benchmark fetches a random page of the wanted bit depth from page(), times one library call
// per iteration and records the source bytes. rounds() repeats each benchmark three times and adds
// a "min" aggregate; RatioReporter picks that aggregate out of the results and stores it by
// function name and arguments, such as "Rotate_Ours/24/90". After the run, main calls printRatios,
// which finds the times again by the same strings. A renamed benchmark or a changed argument must
// be changed in its tables too, or the row silently drops out.
constexpr int kWidth = 4960, kHeight = 7016;              // A4 at 600 dpi
// 4960 × 400 / 600 = 3306.7 and 7016 × 400 / 600 = 4677.3, each rounded to the nearest pixel.
constexpr int kSmallWidth = 3307, kSmallHeight = 4677;    // the same page at 400 dpi

// One page per depth for the whole run; ImgTuner works in place, so the LUT rounds keep changing
// the pixels, which costs a table lookup the same either way.
Raster& page(int bits)
{
    // A std::map does not move its nodes, so a reference handed out for one depth stays valid when
    // another depth is added. Callers fetch the page before their timing loop, which keeps the
    // filling of it out of the measurement.
    static std::map<int, Raster> pages;
    auto it = pages.find(bits);
    if (it == pages.end()) it = pages.emplace(bits, Raster::random(kWidth, kHeight, bits, 600)).first;
    return it->second;
}

void setBytes(benchmark::State& state, const Raster& r)
{
    // The raster passed in is the one whose buffer is counted, once per iteration. Rotation,
    // resizing and halftoning pass their source, so their throughput is in bytes read, not bytes
    // written.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(r.bytes.size()));
}

// --- tone lookup tables -------------------------------------------------------------------------

void Gamma_Ours(benchmark::State& state)
{
    Raster& r = page(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(imgTuner().ChangeGamma(r.img, r.data(), 2.2f));
    setBytes(state, r);
}

void BrightContrast_Ours(benchmark::State& state)
{
    Raster& r = page(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(imgTuner().Change_BrightAndConsent(r.img, r.data(), {20, 5, 0, -5}, {30, 0, 10, 0}));
    setBytes(state, r);
}

// cv::LUT with three 256-entry tables (one for gray), in place as ImgTuner works.
void Lut_OpenCv(benchmark::State& state)
{
    Raster& r = page(static_cast<int>(state.range(0)));
    // 24 bits give three channels and 8 bits give one. cv::LUT accepts a table with one channel or
    // with as many as the image, so the table is built with the image's count.
    const int channels = r.img.iBitCount / 8;
    cv::Mat table(1, 256, CV_8UC(channels));
    // The channels of an entry lie side by side. For i = 100 in a 24-bit table, bytes 300, 301 and
    // 302 get 300 % 256 = 44, 400 % 256 = 144 and 500 % 256 = 244, so each channel has its own
    // curve.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < channels; ++c) table.ptr<uint8_t>()[i * channels + c] = static_cast<uint8_t>((i * (c + 3)) % 256);
    cv::Mat m = r.mat();
    for (auto _ : state) cv::LUT(m, table, m);
    setBytes(state, r);
}

// --- rotation ------------------------------------------------------------------------------------

void Rotate_Ours(benchmark::State& state)
{
    Raster& src = page(static_cast<int>(state.range(0)));
    const int angle = static_cast<int>(state.range(1));
    // A quarter turn swaps the sides, so the destination is 7016 wide and 4960 high. It is
    // allocated once, outside the timed loop.
    Raster dst(kHeight, kWidth, src.img.iBitCount);
    for (auto _ : state) benchmark::DoNotOptimize(imgTuner().RotationImg(angle, src.img, src.data(), dst.img, dst.data()));
    setBytes(state, src);
}

void Rotate_OpenCv(benchmark::State& state)
{
    Raster& src = page(static_cast<int>(state.range(0)));
    // An angle of 90 is matched with OpenCV's counterclockwise turn; the other registered angle,
    // 270, is the same as 90 clockwise.
    const int code = state.range(1) == 90 ? cv::ROTATE_90_COUNTERCLOCKWISE : cv::ROTATE_90_CLOCKWISE;
    Raster dst(kHeight, kWidth, src.img.iBitCount);
    // OpenCV keeps an output matrix whose size and type already fit, so the loop reuses this one
    // instead of allocating a new result each time.
    cv::Mat out = dst.mat();
    for (auto _ : state) cv::rotate(src.mat(), out, code);
    setBytes(state, src);
}

// --- resizing 600 → 400 dpi ----------------------------------------------------------------------

void Resize_Ours(benchmark::State& state)
{
    Raster& src = page(static_cast<int>(state.range(0)));
    Raster dst(kSmallWidth, kSmallHeight, src.img.iBitCount);
    for (auto _ : state) benchmark::DoNotOptimize(imgTuner().ChangeSize(src.img, src.data(), dst.img, dst.data()));
    setBytes(state, src);
}

void Resize_OpenCv(benchmark::State& state)
{
    Raster& src = page(static_cast<int>(state.range(0)));
    Raster dst(kSmallWidth, kSmallHeight, src.img.iBitCount);
    cv::Mat out = dst.mat();
    // With an explicit output size the two zero scale factors are worked out from the sizes, here
    // about 2/3 each way.
    for (auto _ : state) cv::resize(src.mat(), out, out.size(), 0, 0, cv::INTER_LINEAR);
    setBytes(state, src);
}

// --- no peer: throughput only --------------------------------------------------------------------

void Halftone_Ours(benchmark::State& state)
{
    Raster& src = page(8);
    // The 8-bit page is shared, so the resolution is set before each run's loop and does not
    // depend on which halftone run came first.
    src.img.iResolution = static_cast<int>(state.range(0));
    Raster dst(kWidth, kHeight, 1);
    for (auto _ : state) benchmark::DoNotOptimize(imgTuner().ChangeHalftone(src.img, src.data(), dst.img, dst.data(), 0));
    setBytes(state, src);
}

void Descreen_Ours(benchmark::State& state)
{
    Raster& r = page(static_cast<int>(state.range(0)));
    // No destination is passed, so one buffer serves the whole loop and no allocation of the
    // benchmark's own falls inside it.
    for (auto _ : state) benchmark::DoNotOptimize(imgTuner().Descreen(r.img, r.data()));
    setBytes(state, r);
}

// Three rounds each; the ratios use the fastest, the round least disturbed by the rest of the machine.
void rounds(benchmark::internal::Benchmark* b)
{
    // The library calls the lambda with one value per repetition, so the vector is not empty and
    // min_element can be dereferenced. The name "min" is what ReportRuns filters on; the two must
    // stay the same.
    b->Unit(benchmark::kMillisecond)->Repetitions(3)->DisplayAggregatesOnly(true)->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK(Gamma_Ours)->Arg(24)->Arg(8)->Apply(rounds);
BENCHMARK(BrightContrast_Ours)->Arg(24)->Arg(8)->Apply(rounds);
BENCHMARK(Lut_OpenCv)->Arg(24)->Arg(8)->Apply(rounds);
// The first argument is the bit depth and the second the angle. Both become part of the key, and
// the peer below needs the same pairs for a ratio to be formed.
BENCHMARK(Rotate_Ours)->Args({24, 90})->Args({24, 270})->Args({8, 90})->Args({8, 270})->Apply(rounds);
BENCHMARK(Rotate_OpenCv)->Args({24, 90})->Args({24, 270})->Args({8, 90})->Args({8, 270})->Apply(rounds);
BENCHMARK(Resize_Ours)->Arg(24)->Arg(8)->Apply(rounds);
BENCHMARK(Resize_OpenCv)->Arg(24)->Arg(8)->Apply(rounds);
BENCHMARK(Halftone_Ours)->Arg(300)->Arg(200)->Apply(rounds);
BENCHMARK(Descreen_Ours)->Arg(24)->Arg(8)->Apply(rounds);

// Keeps each benchmark's fastest round so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The key is put together from function name and arguments alone because the full run name
    // also carries the repetition count. The stored time is in milliseconds, the unit rounds()
    // sets.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                times_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        struct Pair {
            const char* what;
            std::string ours, peer;
            double target;
        };
        const Pair pairs[] = {
            {"ChangeGamma 24-bit / cv::LUT", "Gamma_Ours/24", "Lut_OpenCv/24", 1.2},
            {"ChangeGamma 8-bit / cv::LUT", "Gamma_Ours/8", "Lut_OpenCv/8", 1.2},
            {"Change_BrightAndConsent 24-bit / cv::LUT", "BrightContrast_Ours/24", "Lut_OpenCv/24", 1.2},
            {"Change_BrightAndConsent 8-bit / cv::LUT", "BrightContrast_Ours/8", "Lut_OpenCv/8", 1.2},
            {"RotationImg 90 24-bit / cv::rotate", "Rotate_Ours/24/90", "Rotate_OpenCv/24/90", 1.5},
            {"RotationImg 270 24-bit / cv::rotate", "Rotate_Ours/24/270", "Rotate_OpenCv/24/270", 1.5},
            {"RotationImg 90 8-bit / cv::rotate", "Rotate_Ours/8/90", "Rotate_OpenCv/8/90", 1.5},
            {"RotationImg 270 8-bit / cv::rotate", "Rotate_Ours/8/270", "Rotate_OpenCv/8/270", 1.5},
            {"ChangeSize 24-bit 600->400 dpi / cv::resize", "Resize_Ours/24", "Resize_OpenCv/24", 3},
            {"ChangeSize 8-bit 600->400 dpi / cv::resize", "Resize_Ours/8", "Resize_OpenCv/8", 3},
        };
        std::printf("\n%-46s %8s %8s\n", "ours / OpenCV (fastest round)", "ratio", "target");
        for (const Pair& p : pairs) {
            const auto a = times_.find(p.ours), b = times_.find(p.peer);
            // A --benchmark_filter can leave out either side; such a pair is skipped rather than
            // divided by a missing time.
            if (a == times_.end() || b == times_.end()) continue;
            // Below 1 means ImgTuner is faster. 15 ms against 10 ms gives 1.50, which still meets
            // a target of 1.5, as only a larger ratio is marked. The mark does not affect the exit
            // code.
            const double ratio = a->second / b->second;
            std::printf("%-46s %8.2f %8.1f %s\n", p.what, ratio, p.target, ratio <= p.target ? "" : "(over)");
        }

        struct Alone {
            const char* what;
            std::string name;
            int bits;  // of the page read
        };
        const Alone alone[] = {
            {"ChangeHalftone 300 dpi", "Halftone_Ours/300", 8},
            {"ChangeHalftone 200 dpi (tone table)", "Halftone_Ours/200", 8},
            {"Descreen 24-bit", "Descreen_Ours/24", 24},
            {"Descreen 8-bit", "Descreen_Ours/8", 8},
        };
        std::printf("\n%-46s %8s\n", "no peer (fastest round)", "MB/s");
        for (const Alone& a : alone) {
            const auto t = times_.find(a.name);
            if (t == times_.end()) continue;
            // A 24-bit page is 4960 × 7016 × 3 / 1e6 = 104.4 MB. At 500 ms the line below divides
            // that by 0.5 s and prints 209 MB/s.
            const double megabytes = double(kWidth) * kHeight * (a.bits / 8) / 1e6;
            std::printf("%-46s %8.0f\n", a.what, megabytes / (t->second / 1e3));
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    // Keeps OpenCV from spreading its work over several threads, which would make the ratios
    // compare unlike things.
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so whatever is left is a mistyped or foreign
    // argument and ends the program before the long run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
