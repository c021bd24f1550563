// One A4 page at 600 dpi (colour fills, lines of text, a photo) from its display list to band
// blocks with CompressMode 0 and the renderer's own colour path, on 1, 2 and 4 band threads,
// against Ghostscript rendering the same page written as PostScript to 1-bit CMYK on as many
// rendering threads. Both run as a process on a page file, as they would in a print path
// ("Page/N", "Ghostscript/N"). The "Raster/N" rows time only what band threads change: the page
// loaded once as dlraster loads it, then rasterised to band blocks in this process, the blocks
// freed outside the timed part.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/endian.h"
#include "bench/ratio_reporter.h"
#include "fs/test_root.h"
#include "jobsetup/run_program.h"
#include "page_builder.h"
#include "raster_job.h"
#include "sysinfo/sysinfo.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kWidth = 4960, kHeight = 7016, kBand = 256;
constexpr uint16_t kGlyph = 40;
constexpr uint16_t kPhotoX = 1200, kPhotoWidth = 2400, kPhotoTop = 8 * kBand, kPhotoBands = 13;
constexpr uint8_t kCopy = 0xCC, kPatCopy = 0xF0;

// A smooth photo-like RGB pixel: gradients with a little texture.
void photoPixel(uint32_t x, uint32_t y, uint8_t* rgb)
{
    uint32_t t = (x * 7 + y * 13) % 23;
    rgb[0] = static_cast<uint8_t>((x * 255 / kPhotoWidth + t) & 0xFF);
    rgb[1] = static_cast<uint8_t>((y * 255 / (kPhotoBands * kBand) + t) & 0xFF);
    rgb[2] = static_cast<uint8_t>(((x + y) / 20 + 3 * t) & 0xFF);
}

struct Fill {
    uint32_t colour;  // 0xBBGGRR as the colour command takes it
    uint16_t x, width;
};
constexpr Fill kFills[] = {{0x0000FF, 100, 900}, {0x00C000, 1100, 700}, {0xFF8000, 3900, 900}};

std::vector<uint8_t> glyphBitmap()
{
    std::vector<uint8_t> bits((kGlyph + 7) / 8 * kGlyph, 0);
    for (uint32_t y = 0; y < kGlyph; ++y)
        for (uint32_t x = 0; x < kGlyph; ++x)
            if ((x > 4 && x < 12) || (y > 30 && y < 36) || (x + y) % 11 == 0) bits[y * 5 + x / 8] |= 0x80 >> (x % 8);
    return bits;
}

// Per band: three colour bars, four lines of 40 glyphs; bands 8 to 20 also carry their slice of
// the photo as a one-to-one RGB blit.
std::vector<uint8_t> buildDisplayList()
{
    pagebuilder::DisplayList list(kHeight, kBand);
    uint32_t glyph = list.glyph(kGlyph, kGlyph, glyphBitmap());
    for (uint32_t band = 0; band < list.bands(); ++band) {
        const uint32_t top = band * kBand, lines = std::min<uint32_t>(kBand, kHeight - top);
        for (const Fill& f : kFills) {
            list.colorRop(band, kPatCopy, f.colour);
            list.rectangle(band, f.x, 0, f.width, static_cast<uint16_t>(std::min<uint32_t>(lines, 60)));
        }
        list.colorRop(band, kCopy, 0x000000);
        for (uint32_t row = 0; row < 4 && 70 + row * 46 + kGlyph <= lines; ++row)
            for (uint32_t i = 0; i < 40; ++i)
                list.text(band, glyph, static_cast<uint16_t>(top + 70 + row * 46), static_cast<uint16_t>(100 + i * 44));
        if (top >= kPhotoTop && top < kPhotoTop + kPhotoBands * kBand) {
            std::vector<uint8_t> rows(size_t{kPhotoWidth} * kBand * 3);
            // The driver's bitmap rows are Windows DIB rows: blue, green, red.
            for (uint32_t y = 0; y < kBand; ++y)
                for (uint32_t x = 0; x < kPhotoWidth; ++x) {
                    uint8_t* px = &rows[(size_t{y} * kPhotoWidth + x) * 3];
                    photoPixel(x, top - kPhotoTop + y, px);
                    std::swap(px[0], px[2]);
                }
            list.colorRop(band, kCopy, 0x000000);
            list.bitblt(band, 4, pagebuilder::bitbltEntry({kPhotoX, 0, kPhotoWidth, kBand, kPhotoWidth, kBand}, rows));
        }
    }
    pagebuilder::PageOptions options;
    options.pageWidth = kWidth;
    options.pageHeight = kHeight;
    options.bandHeight = kBand;
    return pagebuilder::buildPage(options, list);
}

// The same page in PostScript, in device pixels with the origin at the top left.
void writePostScript(const fs::path& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "%!PS-Adobe-3.0\n<< /PageSize [" << kWidth * 72.0 / 600 << " " << kHeight * 72.0 / 600 << "] >> setpagedevice\n"
        << "72 600 div dup scale 0 " << kHeight << " translate 1 -1 scale\n";
    std::string hex;
    char two[3];
    for (uint8_t b : glyphBitmap()) {
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    out << "/g { gsave translate " << kGlyph << " " << kGlyph << " scale " << kGlyph << " " << kGlyph << " true [" << kGlyph
        << " 0 0 " << kGlyph << " 0 0] {<" << hex << ">} imagemask grestore } bind def\n";
    for (uint32_t top = 0; top < kHeight; top += kBand) {
        const uint32_t lines = std::min<uint32_t>(kBand, kHeight - top);
        for (const Fill& f : kFills)
            out << (f.colour & 0xFF) / 255.0 << " " << (f.colour >> 8 & 0xFF) / 255.0 << " " << (f.colour >> 16) / 255.0
                << " setrgbcolor " << f.x << " " << top << " " << f.width << " " << std::min<uint32_t>(lines, 60)
                << " rectfill\n";
        out << "0 setgray\n";
        for (uint32_t row = 0; row < 4 && 70 + row * 46 + kGlyph <= lines; ++row)
            for (uint32_t i = 0; i < 40; ++i) out << 100 + i * 44 << " " << top + 70 + row * 46 << " g\n";
    }
    const uint32_t photoLines = kPhotoBands * kBand;
    out << "gsave " << kPhotoX << " " << kPhotoTop << " translate " << kPhotoWidth << " " << photoLines << " scale "
        << kPhotoWidth << " " << photoLines << " 8 [" << kPhotoWidth << " 0 0 " << photoLines
        << " 0 0] currentfile false 3 colorimage\n";
    std::vector<uint8_t> row(size_t{kPhotoWidth} * 3);
    for (uint32_t y = 0; y < photoLines; ++y) {
        for (uint32_t x = 0; x < kPhotoWidth; ++x) photoPixel(x, y, &row[size_t{x} * 3]);
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    out << "\ngrestore showpage\n";
}

struct Files {
    ps::fs::ScopedTestRoot root;  // dlraster's sandbox
    fs::path page, postscript;
    std::vector<uint8_t> bytes;  // the page message dlraster reads from the file
    Files()
    {
        page = root.host() / "a4.bin";
        postscript = root.host() / "a4.ps";
        bytes = buildDisplayList();
        std::ofstream(page, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        writePostScript(postscript);
    }
};

Files& files()
{
    static Files f;
    return f;
}

// Each run is the program itself, started without a shell in between, as a print path starts it.
void runOrFail(benchmark::State& state, const std::string& program, const std::vector<std::string>& args)
{
    if (jobsetup::runProgram(program, args) != 0) state.SkipWithError(("failed: " + program).c_str());
}

const std::vector<std::string> kSettings = {"CompressMode=0", "BandHeight=" + std::to_string(kBand)};

void BM_Renderer(benchmark::State& state, int threads)
{
    std::vector<std::string> args;
    for (const auto& line : kSettings) args.insert(args.end(), {"--cfg", line});
    args.insert(args.end(), {"--cpus", std::to_string(threads), files().page.string()});
    for (auto _ : state) runOrFail(state, DLRASTER_PATH, args);
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

double processCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The page through the band loop in this process, on `threads` band threads: the job opened and
// the page set up as dlraster does, untimed; only the rasterising to band blocks is timed.
void BM_Raster(benchmark::State& state, int threads)
{
    const Files& page = files();
    ps::sysinfo::overrideProcessorCount(static_cast<DWORD>(threads));
    std::string error;
    auto job = dlraster::RasterJob::open(dlraster::defaultJobRecord(), kSettings, error);
    if (!job) {
        state.SkipWithError(error.c_str());
        return;
    }
    double cpuSeconds = 0;  // of every thread: what the page costs whatever else runs on the machine
    for (auto _ : state) {
        if (job->loadPage(page.bytes.data()) != dlraster::PageLoad::Loaded) {
            state.SkipWithError("the page set-up refused the page");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        const int rendered = job->raster();
        cpuSeconds += processCpuSeconds() - cpuStart;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        job->releaseBandBlocks();
        if (!rendered) {
            state.SkipWithError("the page was not rendered");
            break;
        }
    }
    ps::sysinfo::overrideProcessorCount(std::nullopt);
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms/page"] = benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
}

// The machine's own scaling for band-sized memory traffic: each of `threads` threads fills and
// reads back its own band of 32-bit pixels, once for each band of its share of the page. A page
// drawn all over cannot scale better than this on the same machine.
void BM_BandMemory(benchmark::State& state, int threads)
{
    const size_t pixels = size_t{kWidth} * kBand;
    const uint32_t bands = (kHeight + kBand - 1) / kBand;
    std::vector<std::vector<uint32_t>> buffers(static_cast<size_t>(threads), std::vector<uint32_t>(pixels));
    std::atomic<uint64_t> sink = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                std::vector<uint32_t>& band = buffers[static_cast<size_t>(t)];
                uint64_t sum = 0;
                for (uint32_t b = static_cast<uint32_t>(t); b < bands; b += static_cast<uint32_t>(threads)) {
                    std::fill(band.begin(), band.end(), b);
                    for (uint32_t v : band) sum += v;
                }
                sink += sum;
            });
        for (auto& w : workers) w.join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(sink.load());
}

void BM_Ghostscript(benchmark::State& state, int threads)
{
    // A small band buffer makes Ghostscript render in bands, which is what its rendering threads share.
    const std::vector<std::string> args = {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r600", "-sDEVICE=bitcmyk",
                                           "-dMaxBitmap=1000000", "-dNumRenderingThreads=" + std::to_string(threads),
                                           "-sOutputFile=/dev/null", files().postscript.string()};
    for (auto _ : state) runOrFail(state, "/usr/bin/gs", args);
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv)
{
    // --write-page DIR: only write the two page files there (a4.bin, a4.ps), to look at or replay.
    if (argc == 3 && std::string(argv[1]) == "--write-page") {
        auto bytes = buildDisplayList();
        std::ofstream(fs::path(argv[2]) / "a4.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        writePostScript(fs::path(argv[2]) / "a4.ps");
        return 0;
    }
    for (int n : {1, 2, 4}) {
        benchmark::RegisterBenchmark(("Raster/" + std::to_string(n)).c_str(), BM_Raster, n)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BandMemory/" + std::to_string(n)).c_str(), BM_BandMemory, n)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (int n : {1, 2, 4}) {
        benchmark::RegisterBenchmark(("Page/" + std::to_string(n)).c_str(), BM_Renderer, n)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Ghostscript/" + std::to_string(n)).c_str(), BM_Ghostscript, n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("time ratios", {{"Page/1/real_time", "Ghostscript/1/real_time", "< 1"},
                                           {"Page/2/real_time", "Ghostscript/2/real_time", "< 1"},
                                           {"Page/4/real_time", "Ghostscript/4/real_time", "< 1"},
                                           {"Page/4/real_time", "Page/1/real_time", "process, for reference"},
                                           {"Raster/2/manual_time", "Raster/1/manual_time", "<= 0.5 on 2 or more cores"},
                                           {"Raster/4/manual_time", "Raster/1/manual_time", "<= 0.33 on 4 or more cores"},
                                           {"BandMemory/2/manual_time", "BandMemory/1/manual_time", "the machine's own, for reference"},
                                           {"BandMemory/4/manual_time", "BandMemory/1/manual_time", "the machine's own, for reference"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
