// Differential target: a page built from the fuzzer's bytes is rendered on the single-thread path
// and on band threads in 2, 3 and 4 groups, with the renderer's own colour path and through the
// colour library, in CompressMode 0 and 2. Every threaded run must give the single-thread run's
// band blocks byte for byte, the same band pixels and ink planes at the band taps, and the same
// result; a difference aborts with what differed. The seed replay takes every such run for each
// page, a libFuzzer run the one the input's first byte names.
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "fs/paths.h"
#include "job.h"
#include "page_grammar.h"
#include "raster_job.h"
#include "render/meta_records.h"
#include "sorter_dc.h"
#include "sysinfo/sysinfo.h"

// Defined by the seed replay program (replay_main.cpp), absent under libFuzzer.
extern "C" __attribute__((weak)) const bool ps_fuzz_replaying;

namespace {

namespace stdfs = std::filesystem;

// A sandbox root of this process's own, with the colour library staged where a job binds it.
void prepareRoot()
{
    static const bool ready = [] {
        std::string pattern = (stdfs::temp_directory_path() / "printsuite-bandpaths-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        ::setenv("PRINTSUITE_ROOT", pattern.c_str(), 1);
        static const stdfs::path removeAtExit = pattern;
        std::atexit([] {
            std::error_code ec;
            stdfs::remove_all(removeAtExit, ec);
        });
        auto folder = ps::fs::toHostPath(ps::to_utf16(render::DriverDirectory()));
        if (!folder) std::abort();
        std::error_code ec;
        stdfs::create_directories(*folder, ec);
        // BAND_PATHS_HUEMATCH names another build of the library, for a long run from a copy of the tree.
        const char* library = std::getenv("BAND_PATHS_HUEMATCH");
        if (!library || !*library) library = HUEMATCH_PATH;
        stdfs::copy_file(library, *folder / "KRM7300CMS.dll.so", stdfs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "band_paths: %s cannot be staged: %s\n", library, ec.message().c_str());
            std::abort();
        }
        // Held for the life of the process: each job loads and frees the library, and under
        // libFuzzer an unloaded library would take its coverage counters with it.
        if (!::dlopen((*folder / "KRM7300CMS.dll.so").c_str(), RTLD_NOW)) {
            std::fprintf(stderr, "band_paths: the staged colour library does not load: %s\n", ::dlerror());
            std::abort();
        }
        return true;
    }();
    static_cast<void>(ready);
}

// What one run of the page leaves: the band loop's result, the band blocks in band order, and per
// band what the band taps saw (band pixels; C, M, Y and K plane rows, an absent plane empty).
struct Run {
    int result = 0;
    std::vector<uint8_t> blocks;
    std::vector<std::vector<uint8_t>> pixels, planes;
    std::vector<int> taps;  // how often each band reached each tap

    static void pixelTap(void* user, uint32_t band, uint32_t lines, const uint8_t* rgb)
    {
        auto* run = static_cast<Run*>(user);
        if (band >= run->pixels.size()) return run->outOfRange();
        run->pixels[band].assign(rgb, rgb + size_t{lines} * run->width * 4);
        ++run->taps[band];
    }

    static void planeTap(void* user, uint32_t band, uint32_t lines, uint32_t rowBytes, const uint8_t* const* planes)
    {
        auto* run = static_cast<Run*>(user);
        if (band >= run->planes.size()) return run->outOfRange();
        std::vector<uint8_t>& out = run->planes[band];
        out.clear();
        for (int p = 0; p < 4; ++p) {
            out.push_back(planes[p] ? 1 : 0);
            if (planes[p]) out.insert(out.end(), planes[p], planes[p] + size_t{rowBytes} * lines);
        }
        run->taps[band] += 0x100;
    }

    uint32_t width = 0;

private:
    void outOfRange()
    {
        std::fprintf(stderr, "band_paths: a band tap named a band beyond the page\n");
        std::abort();
    }
};

// The band blocks the page filled, from its first block on, as the driver drains them.
std::vector<uint8_t> bandBlocks(const dlraster::RasterJob& job, uint32_t firstSlot)
{
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < meta::kBandSlots; ++i) {
        const meta::BandBlock& block = job.table().BANDBlockData[(firstSlot + i) % meta::kBandSlots];
        uint32_t kind = block.dwFlag.load(std::memory_order_acquire) & 0xFFFF;
        if ((kind == meta::BLOCK_BAND || kind == meta::BLOCK_LAST_BAND) && block.pData)
            bytes.insert(bytes.end(), block.pData, block.pData + block.dwSize);
    }
    return bytes;
}

// The page once through the job; processors 0 takes the single-thread path. Nothing when the page
// set-up refused the page.
std::optional<Run> renderPage(dlraster::RasterJob& job, const std::vector<uint8_t>& message, DWORD processors)
{
    SorterDC& dc = job.dc();
    std::vector<uint8_t> page = message;  // the band loop may write into its page
    if (job.loadPage(page.data()) != dlraster::PageLoad::Loaded) return std::nullopt;
    ps::sysinfo::overrideProcessorCount(processors ? processors : 1);
    dc.OpenMultiThread = processors ? 1 : 0;
    Run run;
    run.width = dc.wBandWidth;
    run.pixels.resize(dc.wBandsInPage);
    run.planes.resize(dc.wBandsInPage);
    run.taps.resize(dc.wBandsInPage);
    dc.pfnBandTap = Run::pixelTap;
    dc.pBandTapUser = &run;
    dc.pfnPlaneTap = Run::planeTap;
    dc.pPlaneTapUser = &run;
    uint32_t firstSlot = dc.wCurPageStartBlkNo;
    run.result = job.raster();
    run.blocks = bandBlocks(job, firstSlot);
    job.releaseBandBlocks();
    dc.pfnBandTap = nullptr;
    dc.pfnPlaneTap = nullptr;
    ps::sysinfo::overrideProcessorCount(std::nullopt);
    return run;
}

[[noreturn]] void differ(const char* what, size_t band, const char* colour, int mode, DWORD processors)
{
    std::fprintf(stderr, "band_paths: %s of band %zu differ: %s colour path, CompressMode %d, %u processors\n", what,
                 band, colour, mode, static_cast<unsigned>(processors));
    std::abort();
}

void compare(const Run& single, const Run& threaded, const char* colour, int mode, DWORD processors)
{
    if (single.result != threaded.result) differ("the results", 0, colour, mode, processors);
    for (size_t band = 0; band < single.pixels.size(); ++band) {
        if (single.taps[band] != threaded.taps[band]) differ("the band-tap counts", band, colour, mode, processors);
        if (single.pixels[band] != threaded.pixels[band]) differ("the band pixels", band, colour, mode, processors);
        if (single.planes[band] != threaded.planes[band]) differ("the ink planes", band, colour, mode, processors);
    }
    if (single.blocks != threaded.blocks) differ("the band blocks", 0, colour, mode, processors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    auto built = bandpaths::buildGrammarPage(data, size);
    if (!built) return 0;
    prepareRoot();
    std::string error;
    auto job = dlraster::RasterJob::open(built->job, {"BandHeight=" + std::to_string(built->bandHeight)}, error);
    if (!job) return 0;
    SorterDC& dc = job->dc();
    if (!dc.hCmsModule) {
        std::fprintf(stderr, "band_paths: the job did not bind the colour library\n");
        std::abort();
    }
    // The seed replay takes every colour path, CompressMode and group count for each page; a
    // fuzzing run lets the input choose one of each, so that it makes thousands of runs a minute.
    struct Paths {
        int useLibrary, mode;
        DWORD processors;
    };
    std::vector<Paths> runs;
    for (int useLibrary : {0, 1})
        for (int mode : {0, 2})
            for (DWORD processors : {2u, 3u, 4u}) runs.push_back({useLibrary, mode, processors});
    if (&ps_fuzz_replaying == nullptr) runs = {runs[built->paths % runs.size()]};
    std::optional<Run> single;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Paths& p = runs[i];
        const char* colour = p.useLibrary ? "the colour library's" : "the renderer's own";
        dc.dwUseCms = p.useLibrary;
        dc.CompressMode = static_cast<meta::CompressMode>(p.mode);
        if (i == 0 || p.useLibrary != runs[i - 1].useLibrary || p.mode != runs[i - 1].mode) {
            single = renderPage(*job, built->page, 0);
            if (!single) return 0;
        }
        auto threaded = renderPage(*job, built->page, p.processors);
        if (!threaded) differ("the page set-ups", 0, colour, p.mode, p.processors);
        compare(*single, *threaded, colour, p.mode, p.processors);
    }
    return 0;
}
