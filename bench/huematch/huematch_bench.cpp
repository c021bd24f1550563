// HueMatch on an A4 band at 600 dpi: InterpolateTetra and the whole call against LittleCMS's own
// 8-bit tetrahedral path over the same grid; ConvertBand on the colour page's kinds of band against
// the plain pixel-by-pixel conversion and LittleCMS with its cache. Prints Mpx/s and the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/debug.h"
#include "cms/records.h"
#include "conversion_reference.h"
#include "convert_band.h"
#include "print_band.h"
#include "tables.h"
#include "tetra.h"

// After the platform headers: LittleCMS defines TRUE and FALSE as macros.
#include <lcms2.h>

namespace {

// Measures colour conversion at three levels: the single-pixel interpolation, the whole print
// call, and ConvertBand on several kinds of page content. LittleCMS runs over the same colours as
// a yardstick, through a device link built from the same table. Input bands are built once and
// shared, each held both as four-byte pixels with a tag and as packed RGB. The benchmarks publish
// their speed in a counter named Mpx, which RateReporter collects by benchmark name and main turns
// into ratios.
constexpr int kWidth = 4992, kHeight = 256;  // one A4 band at 600 dpi
// 4992 * 256 = 1,277,952 pixels, kept as a double so that the division by a million gives a
// fraction.
constexpr double kPixels = double(kWidth) * kHeight;

// Random RGB with tag 1 (vector drawing), Cformat 1, and the same colours packed for LittleCMS.
struct Band {
    // Both buffers hold the same colours in the same order, so the two libraries do equal work;
    // only pixels has the fourth byte for the tag.
    std::vector<std::uint8_t> pixels, rgb;
    Band() : pixels(std::size_t(kWidth) * kHeight * 4), rgb(std::size_t(kWidth) * kHeight * 3)
    {
        std::mt19937 random(5);
        for (std::size_t i = 0; i < std::size_t(kWidth) * kHeight; ++i) {
            // One draw supplies a whole pixel, with the low byte first: 0x00C08040 gives 0x40,
            // 0x80, 0xC0.
            std::uint32_t bits = random();
            for (int c = 0; c < 3; ++c) pixels[4 * i + c] = rgb[3 * i + c] = std::uint8_t(bits >> (8 * c));
            pixels[4 * i + 3] = 1;
        }
    }
};
const Band& band()
{
    // Made on first use and shared from then on, so the benchmarks that use it see identical
    // input.
    static const Band b;
    return b;
}

void BM_InterpolateTetra(benchmark::State& state)
{
    std::vector<std::uint8_t> out(std::size_t(kWidth) * kHeight * 4);
    const std::uint8_t* in = band().pixels.data();
    for (auto _ : state) {
        // Calls the interpolation afresh for each pixel, with four output bytes for three input
        // bytes. No result is carried from one pixel to the next.
        for (std::size_t i = 0; i < std::size_t(kWidth) * kHeight; ++i)
            cms::InterpolateTetra(cms::tables::lutImage600, in[4 * i], in[4 * i + 1], in[4 * i + 2], &out[4 * i]);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the output as read, so the stores of an iteration cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    // The flag multiplies by the iterations and divides by the time, so the counter is megapixels
    // per second. A band of 1.278 Mpx done in 10 ms gives about 128. RateReporter looks the
    // counter up by this exact name.
    state.counters["Mpx"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// A device link whose only stage is the image table's grid, so LittleCMS evaluates the same nodes.
cmsHTRANSFORM littleCmsTransform(cmsUInt32Number flags = cmsFLAGS_NOCACHE)
{
    std::vector<cmsUInt16Number> nodes(cms::tables::kLutBytes);
    // Multiplying by 257 widens 8 bits to 16 without loss at the ends: 0 stays 0, 128 becomes
    // 32896 and 255 becomes 65535.
    for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i] = cmsUInt16Number(cms::tables::lutImage600[i] * 257);
    cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 3, 4);
    // The grid has 17 points on each of three inputs and four outputs, so 17 * 17 * 17 * 4 =
    // 19,652 values are read from nodes. LittleCMS keeps its own copy, so the vector may go when
    // the function returns.
    cmsPipelineInsertStage(pipe, cmsAT_BEGIN, cmsStageAllocCLut16bit(nullptr, 17, 3, 4, nodes.data()));
    cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(link, 4.3);
    // A link profile holds both ends of the conversion. That is why the connection space is set to
    // CMYK and cmsCreateTransform gets a null output profile.
    cmsSetDeviceClass(link, cmsSigLinkClass);
    cmsSetColorSpace(link, cmsSigRgbData);
    cmsSetPCS(link, cmsSigCmykData);
    cmsWriteTag(link, cmsSigAToB0Tag, pipe);
    // The tag holds its own copy of the pipeline, so this one is still ours to free.
    cmsPipelineFree(pipe);
    // The grid flag keeps LittleCMS at 17 points if it resamples the pipeline, so it does not work
    // on a finer or coarser table than ours.
    cmsHTRANSFORM transform = cmsCreateTransform(link, TYPE_RGB_8, nullptr, TYPE_CMYK_8, INTENT_PERCEPTUAL,
                                                 flags | cmsFLAGS_GRIDPOINTS(17));
    // A finished transform no longer needs its profile. The caller owns the transform and must
    // delete it.
    cmsCloseProfile(link);
    return transform;
}

void BM_LittleCms(benchmark::State& state)
{
    // The default flag turns the cache off, so each pixel is really computed, as in
    // BM_InterpolateTetra.
    cmsHTRANSFORM transform = littleCmsTransform();
    if (!transform) {
        state.SkipWithError("LittleCMS refused the device link");
        return;
    }
    std::vector<std::uint8_t> out(std::size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        // The size is a count of pixels and not of bytes.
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
    // A private copy, because the record takes a pointer to writable pixels and band() is shared
    // and constant.
    std::vector<std::uint8_t> source = band().pixels;
    // A line takes 4992 / 8 * 2 = 1248 bytes per plane at two bits a pixel. Four planes of 256
    // lines make 1,277,952 bytes.
    std::vector<std::uint8_t> curves(1024), output(std::size_t(kWidth) / 8 * 2 * 4 * kHeight);
    for (int p = 0; p < 4; ++p)
        for (int v = 0; v < 256; ++v) curves[256 * p + v] = std::uint8_t(v);
    CMSSrc src{};
    CMSSettings settings{};
    CMSCalibrations calibrations{};
    CMSDst dst{};
    // The records hold addresses of these vectors, which therefore must neither be resized nor go
    // away before the loop ends.
    src.set<CMSSrc::ColorSrcData>(source.data());
    src.set<CMSSrc::InWidth>(kWidth);
    src.set<CMSSrc::InHeight>(kHeight);
    src.set<CMSSrc::InputDataLineByte>(4 * kWidth);
    src.set<CMSSrc::Cformat>(1);
    settings.set<CMSSettings::bCMSBitMode>(1);
    // Sets seven bytes in a row, 19 to 25 with both ends included, to the same 3 that sceneJob()
    // puts in its adjustment fields.
    for (std::uint8_t* index = settings.bytes + 19; index <= settings.bytes + 25; ++index) *index = 3;
    calibrations.set<CMSCalibrations::HalfToneCurve>(curves.data());
    dst.set<CMSDst::ColorDstData>(output.data());
    for (auto _ : state) {
        // Written again before each call, so each starts from the full buffer size whatever the
        // previous one left in the field.
        dst.set<CMSDst::BufferLength>(std::int32_t(output.size()));
        if (printBand(&src, &settings, &calibrations, &dst) != 0) state.SkipWithError("the call was refused");
        // Keeps debug state from carrying over into the next iteration. It runs inside the loop,
        // so its cost is part of the measured time.
        ps::debug::clear();
    }
    state.counters["Mpx"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The colour page's kinds of band, as the renderer hands them over: paper, swatches under a line of
// type, a gradient in strips, and a small picture stretched to 600 dpi. Tag 0 for the picture, 2 for
// the type, 1 for fills, 255 for paper. Then the worst case: a picture with no two pixels alike.
enum Scene { Paper, Swatches, Gradient, Photograph, Noise };

struct SceneBand {
    // Everything starts as 255, which is white with the paper tag. The margins are never written,
    // and the Paper scene only writes the same values again.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight * 4, 255);
    std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight * 3, 255);
    explicit SceneBand(Scene scene)
    {
        constexpr int left = 354, right = 4606;
        for (int r = 0; r < kHeight; ++r)
            for (int c = left; c < right; ++c) {
                int red = 255, green = 255, blue = 255, tag = 255;
                if (scene == Swatches) {
                    static constexpr std::uint8_t kSwatch[8][3] = {{0, 255, 255}, {255, 0, 255}, {255, 255, 0},
                                                                   {0, 0, 0},     {255, 0, 0},   {0, 160, 0},
                                                                   {0, 0, 255},   {128, 128, 128}};
                    const int swatch = (c - left) / 531;
                    if (r < 60 && (c % 29 < 3 || r % 19 < 2) && (c / 40) % 5 != 4)
                        red = green = blue = 0, tag = 2;
                    else if (r > 90 && (c - left) % 531 < 470)
                        red = kSwatch[swatch][0], green = kSwatch[swatch][1], blue = kSwatch[swatch][2], tag = 1;
                } else if (scene == Gradient) {
                    // Strips 35 pixels wide, numbered 0 to 121 over the 4252 pixels between the
                    // margins.
                    const int i = (c - left) / 35;
                    // Blue is taken from the red just computed, so the two always add up to 255.
                    // Strip 60 gives red 126, blue 129 and green 63; strip 121 gives 255, 0 and
                    // 128.
                    red = 255 * i / 121, blue = 255 - red, green = 128 * i / 121, tag = 1;
                } else if (scene == Noise) {
                    // Borrows the colours of the random band, but with the picture tag 0 in place
                    // of its tag 1.
                    const std::uint8_t* random = &band().pixels[4 * (std::size_t(r) * kWidth + c)];
                    red = random[0], green = random[1], blue = random[2], tag = 0;
                } else if (scene == Photograph) {
                    // 320 x 200 pixels over 4252 x 2657: each picture pixel some 13 pixels square.
                    const double fx = std::floor((c - left) * 320.0 / 4252) / 320;
                    // The band is treated as starting 1024 lines down the page. Rounding down to
                    // whole picture lines gives steps from 77 / 200 = 0.385 in the first row to 96
                    // / 200 = 0.48 in the last.
                    const double fy = std::floor((r + 1024) * 200.0 / 2657) / 200;
                    // The outline is a sum of two waves. This band only reaches a depth of 0.48,
                    // so the ground shows just where the outline dips below that: at fx = 0.75 it
                    // is about 0.40, and picture lines deeper than this take the ground colours.
                    const double hill = 0.55 + 0.12 * std::sin(fx * 7.0) + 0.05 * std::sin(fx * 23.0);
                    // Colours change only from one picture pixel to the next, because fx and fy
                    // were rounded, which leaves flat squares with runs of equal pixels.
                    red = int(120 + 100 * fy), green = int(170 + 60 * fy), blue = int(250 - 30 * fy), tag = 0;
                    if (fy > hill) red = int(40 + 60 * fy), green = int(110 + 90 * (1 - fy) + 20 * std::sin(fx * 40.0)), blue = 40;
                }
                const std::size_t i = std::size_t(r) * kWidth + c;
                // Writes the colour to both buffers at the same pixel index. The tag goes only
                // into the four-byte one, as LittleCMS is given plain RGB.
                pixels[4 * i] = rgb[3 * i] = std::uint8_t(red);
                pixels[4 * i + 1] = rgb[3 * i + 1] = std::uint8_t(green);
                pixels[4 * i + 2] = rgb[3 * i + 2] = std::uint8_t(blue);
                pixels[4 * i + 3] = std::uint8_t(tag);
            }
    }
};

const SceneBand& sceneBand(Scene scene)
{
    // The order must follow the Scene enum, whose value is used as the index. All the bands are
    // built together on the first call.
    static const SceneBand bands[] = {SceneBand(Paper), SceneBand(Swatches), SceneBand(Gradient), SceneBand(Photograph),
                                      SceneBand(Noise)};
    return bands[scene];
}

cms::BandJob sceneJob(Scene scene)
{
    cms::BandJob job{};
    // Points into the static bands, so the job stays valid however long the caller keeps it.
    job.source = sceneBand(scene).pixels.data();
    job.sourceStride = std::size_t(kWidth) * 4;
    // Tells the converter how SceneBand lays out its pixels: four bytes each, with red in the
    // first.
    job.fourBytePixels = job.redFirst = true;
    job.kind = cms::SourceKind::Colour;
    job.width = kWidth, job.height = kHeight;
    job.planes = 4;
    job.bitsExponent = 1;
    std::fill(std::begin(job.balance), std::end(job.balance), 3);
    job.contrast = job.saturation = job.gamma = 3;
    return job;
}

cms::CalibrationCurves printerCalibration()
{
    cms::CalibrationCurves cal;
    // The size comes from the destination, so the default table must hold at least that many
    // bytes.
    std::memcpy(cal.curve, cms::tables::calibrationDefault, sizeof cal.curve);
    return cal;
}

void BM_ConvertBand(benchmark::State& state, Scene scene)
{
    const cms::BandJob job = sceneJob(scene);
    const cms::CalibrationCurves cal = printerCalibration();
    cms::WorkPlanes planes;
    // The planes are allocated once, with the row length the job asks for, so the loop times
    // conversion and not memory handling.
    if (planes.allocate(4, kHeight, job.workRowBytes()) != 0) state.SkipWithError("no memory");
    for (auto _ : state) {
        cms::ConvertBand(job, cal, planes);
        // Looking at one plane would not keep the others, so ClobberMemory follows to cover the
        // rest of the output.
        benchmark::DoNotOptimize(planes.plane(3));
        benchmark::ClobberMemory();
    }
    state.counters["Mpx"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainConversion(benchmark::State& state, Scene scene)
{
    // Same job and calibration as in BM_ConvertBand, so the two rates can be compared directly.
    const cms::BandJob job = sceneJob(scene);
    const cms::CalibrationCurves cal = printerCalibration();
    for (auto _ : state) benchmark::DoNotOptimize(cms::test::referenceColourBand(job, cal));
    state.counters["Mpx"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LittleCmsCached(benchmark::State& state, Scene scene)
{
    // Without the no-cache flag LittleCMS remembers the last colour and reuses its result, which
    // pays off on flat areas and hardly at all on noise.
    cmsHTRANSFORM transform = littleCmsTransform(0);
    std::vector<std::uint8_t> out(std::size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        cmsDoTransform(transform, sceneBand(scene).rgb.data(), out.data(), cmsUInt32Number(kWidth) * kHeight);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    cmsDeleteTransform(transform);
    state.counters["Mpx"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// These must be spelt as the case names in the registrations below, since main joins them into
// names such as BM_ConvertBand/paper to look up the rates.
constexpr const char* kSceneNames[] = {"paper", "swatches", "gradient", "photograph", "noise"};

BENCHMARK(BM_InterpolateTetra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LittleCms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GDIPrintCMSmain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertBand, paper, Paper)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainConversion, paper, Paper)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LittleCmsCached, paper, Paper)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertBand, swatches, Swatches)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainConversion, swatches, Swatches)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LittleCmsCached, swatches, Swatches)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertBand, gradient, Gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainConversion, gradient, Gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LittleCmsCached, gradient, Gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertBand, photograph, Photograph)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainConversion, photograph, Photograph)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LittleCmsCached, photograph, Photograph)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ConvertBand, noise, Noise)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainConversion, noise, Noise)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LittleCmsCached, noise, Noise)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's pixel rate so the ratios can be printed after the table.
class RateReporter : public benchmark::ConsoleReporter {
public:
    // Pixel rates in Mpx per second by full benchmark name. main reads them once the runs are
    // over.
    std::map<std::string, double> rate;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            auto it = run.counters.find("Mpx");
            // Only single runs count. Means and deviations from repeated runs are left out, and
            // with repetitions the last run replaces the earlier ones.
            if (it != run.counters.end() && run.run_type == Run::RT_Iteration) rate[run.benchmark_name()] = it->second;
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A name that did not run is added to the map with rate 0, so a filtered run reaches the tests
    // below instead of failing here.
    double tetra = reporter.rate["BM_InterpolateTetra"], lcms = reporter.rate["BM_LittleCms"],
           whole = reporter.rate["BM_GDIPrintCMSmain"];
    if (lcms > 0) {
        // These are rates, so ours goes on top and larger is better: 150 against 100 Mpx/s prints
        // 1.50.
        std::printf("InterpolateTetra / LittleCMS cmsDoTransform: %.2f (target >= 1)\n", tetra / lcms);
        std::printf("whole GDIPrintCMSmain / LittleCMS cmsDoTransform: %.2f (target >= 0.5)\n", whole / lcms);
    }
    for (const char* scene : kSceneNames) {
        const std::string name = std::string("/") + scene;
        const double ours = reporter.rate["BM_ConvertBand" + name], plain = reporter.rate["BM_PlainConversion" + name],
                     cached = reporter.rate["BM_LittleCmsCached" + name];
        // A scene is printed only when all three of its benchmarks gave a rate, which also rules
        // out dividing by zero.
        if (ours > 0 && plain > 0 && cached > 0)
            std::printf("ConvertBand, %-10s / plain conversion: %6.2f, / LittleCMS cached: %6.2f (target >= 1)\n",
                        scene, ours / plain, ours / cached);
    }
    benchmark::Shutdown();
    return 0;
}
