// HueMatch on an A4 band at 600 dpi: InterpolateTetra and the whole call against LittleCMS's own
// 8-bit tetrahedral path over the same grid. Prints Mpx/s for each and the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/debug.h"
#include "cms/records.h"
#include "print_band.h"
#include "tables.h"
#include "tetra.h"

// After the platform headers: LittleCMS defines TRUE and FALSE as macros.
#include <lcms2.h>

namespace {

constexpr int kWidth = 4992, kHeight = 256;  // one A4 band at 600 dpi
constexpr double kPixels = double(kWidth) * kHeight;

// Random RGB with tag 1 (vector drawing), Cformat 1, and the same colours packed for LittleCMS.
struct Band {
    std::vector<std::uint8_t> pixels, rgb;
    Band() : pixels(std::size_t(kWidth) * kHeight * 4), rgb(std::size_t(kWidth) * kHeight * 3)
    {
        std::mt19937 random(5);
        for (std::size_t i = 0; i < std::size_t(kWidth) * kHeight; ++i) {
            std::uint32_t bits = random();
            for (int c = 0; c < 3; ++c) pixels[4 * i + c] = rgb[3 * i + c] = std::uint8_t(bits >> (8 * c));
            pixels[4 * i + 3] = 1;
        }
    }
};
const Band& band()
{
    static const Band b;
    return b;
}

void BM_InterpolateTetra(benchmark::State& state)
{
    std::vector<std::uint8_t> out(std::size_t(kWidth) * kHeight * 4);
    const std::uint8_t* in = band().pixels.data();
    for (auto _ : state) {
        for (std::size_t i = 0; i < std::size_t(kWidth) * kHeight; ++i)
            cms::InterpolateTetra(cms::tables::lutImage600, in[4 * i], in[4 * i + 1], in[4 * i + 2], &out[4 * i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpx"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// A device link whose only stage is the image table's grid, so LittleCMS evaluates the same nodes.
cmsHTRANSFORM littleCmsTransform()
{
    std::vector<cmsUInt16Number> nodes(cms::tables::kLutBytes);
    for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i] = cmsUInt16Number(cms::tables::lutImage600[i] * 257);
    cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 3, 4);
    cmsPipelineInsertStage(pipe, cmsAT_BEGIN, cmsStageAllocCLut16bit(nullptr, 17, 3, 4, nodes.data()));
    cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(link, 4.3);
    cmsSetDeviceClass(link, cmsSigLinkClass);
    cmsSetColorSpace(link, cmsSigRgbData);
    cmsSetPCS(link, cmsSigCmykData);
    cmsWriteTag(link, cmsSigAToB0Tag, pipe);
    cmsPipelineFree(pipe);
    cmsHTRANSFORM transform = cmsCreateTransform(link, TYPE_RGB_8, nullptr, TYPE_CMYK_8, INTENT_PERCEPTUAL,
                                                 cmsFLAGS_NOCACHE | cmsFLAGS_GRIDPOINTS(17));
    cmsCloseProfile(link);
    return transform;
}

void BM_LittleCms(benchmark::State& state)
{
    cmsHTRANSFORM transform = littleCmsTransform();
    if (!transform) {
        state.SkipWithError("LittleCMS refused the device link");
        return;
    }
    std::vector<std::uint8_t> out(std::size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        cmsDoTransform(transform, band().rgb.data(), out.data(), cmsUInt32Number(kWidth) * kHeight);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    cmsDeleteTransform(transform);
    state.counters["Mpx"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GDIPrintCMSmain(benchmark::State& state)
{
    using namespace cms;
    std::vector<std::uint8_t> source = band().pixels;
    std::vector<std::uint8_t> curves(1024), output(std::size_t(kWidth) / 8 * 2 * 4 * kHeight);
    for (int p = 0; p < 4; ++p)
        for (int v = 0; v < 256; ++v) curves[256 * p + v] = std::uint8_t(v);
    CMSSrc src{};
    CMSSettings settings{};
    CMSCalibrations calibrations{};
    CMSDst dst{};
    src.set<CMSSrc::ColorSrcData>(source.data());
    src.set<CMSSrc::InWidth>(kWidth);
    src.set<CMSSrc::InHeight>(kHeight);
    src.set<CMSSrc::InputDataLineByte>(4 * kWidth);
    src.set<CMSSrc::Cformat>(1);
    settings.set<CMSSettings::BitsExponent>(1);
    for (std::uint8_t* index = settings.bytes + 19; index <= settings.bytes + 25; ++index) *index = 3;
    calibrations.set<CMSCalibrations::HalfToneCurve>(curves.data());
    dst.set<CMSDst::ColorDstData>(output.data());
    for (auto _ : state) {
        dst.set<CMSDst::BufferLength>(std::int32_t(output.size()));
        if (printBand(&src, &settings, &calibrations, &dst) != 0) state.SkipWithError("the call was refused");
        ps::debug::clear();
    }
    state.counters["Mpx"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_InterpolateTetra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LittleCms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GDIPrintCMSmain)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's pixel rate so the ratios can be printed after the table.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rate;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            auto it = run.counters.find("Mpx");
            if (it != run.counters.end() && run.run_type == Run::RT_Iteration) rate[run.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double tetra = reporter.rate["BM_InterpolateTetra"], lcms = reporter.rate["BM_LittleCms"],
           whole = reporter.rate["BM_GDIPrintCMSmain"];
    if (lcms > 0) {
        std::printf("InterpolateTetra / LittleCMS cmsDoTransform: %.2f (target >= 1)\n", tetra / lcms);
        std::printf("whole GDIPrintCMSmain / LittleCMS cmsDoTransform: %.2f (target >= 0.5)\n", whole / lcms);
    }
    benchmark::Shutdown();
    return 0;
}
