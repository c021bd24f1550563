// The main road's speed: two A4 600-dpi pages (the plain text page in monochrome, the colour page),
// each printed 20 times in one job by printsample on the sandbox printer, against Ghostscript
// rendering the same pages from printsample's PDF into coded pages (pbmraw then pbmtojbg; tiffsep1).
// Pages per minute for both and the ratio ours / Ghostscript, with band threads on and off.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "jobsetup/run_program.h"

namespace {

namespace fs = std::filesystem;

// Registers three runs per page, two of ours and one of ghostscript, and compares their pages per
// minute at the end. A run that succeeds leaves its figure in the pagesPerMinute map under the
// page's name and a suffix, where main looks it up to print the ratios. workDir gives the runs a
// shared scratch folder, set up on first use and removed by main as its last step.
constexpr int kRepeat = 20;
constexpr char kQueue[] = "Printsuite Colour Laser";

struct Page {
    const char* name;
    const char* doc;
    bool mono;
};
constexpr Page kPages[] = {{"text_mono", "a4text", true}, {"colour", "a4colour", false}};

// The first call also points PRINTSUITE_ROOT into the folder, so it has to come before printsample
// is started. A value already in the environment is kept, as setenv is told not to overwrite. The
// process id keeps simultaneous runs apart.
fs::path workDir()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("mainroad-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        setenv("PRINTSUITE_ROOT", (d / "root").c_str(), 0);
        return d;
    }();
    return dir;
}

std::map<std::string, double>& pagesPerMinute()
{
    static std::map<std::string, double> figures;
    return figures;
}

// printsample's own time for the job, from StartDoc to the finished stream ("... in S s").
double printsampleSeconds(const std::string& output)
{
    // The last " in " is taken, so an earlier one in the output does no harm. For "... in 12.5 s"
    // the number starts 4 characters on and atof stops at the space, giving 12.5. Text without a
    // number gives 0, which the caller rejects just like -1.
    const size_t at = output.rfind(" in ");
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + 4);
}

void ours(benchmark::State& state, Page page, int threads)
{
    std::vector<std::string> args = {"--printer", kQueue, "--install", "--doc", page.doc, "--repeat",
                                     std::to_string(kRepeat), "--cfg", "OpenMultiThread=" + std::to_string(threads),
                                     "--output", "C:\\mainroad.prn"};
    if (page.mono)
        args.push_back("--mono");
    workDir();
    double seconds = 0;
    for (auto _ : state) {
        std::string output;
        if (jobsetup::runProgram(PRINTSAMPLE, args, &output) != 0 || printsampleSeconds(output) <= 0) {
            state.SkipWithError("printsample failed");
            return;
        }
        // This is the time printsample reports for the job, whereas ghostscript() is timed from
        // outside, with program start included.
        seconds = printsampleSeconds(output);
        state.SetIterationTime(seconds);
    }
    // For example, 20 pages in 12 s make 100 pages per minute.
    const double ppm = kRepeat * 60.0 / seconds;
    state.counters["pages_per_minute"] = ppm;
    pagesPerMinute()[std::string(page.name) + (threads ? "/threads" : "/no_threads")] = ppm;
}

void ghostscript(benchmark::State& state, Page page)
{
    const fs::path dir = workDir() / page.name;
    fs::create_directories(dir);
    const fs::path pdf = dir / "page.pdf";
    // The PDF holds all 20 pages and is made before the clock starts, so printsample's work isn't
    // charged to Ghostscript.
    if (!fs::exists(pdf) &&
        jobsetup::runProgram(PRINTSAMPLE, {"--doc", page.doc, "--repeat", std::to_string(kRepeat), "--dpi", "600",
                                           "--pdf", pdf.string()}) != 0) {
        state.SkipWithError("printsample --pdf failed");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bool ok;
        if (page.mono) {
            ok = jobsetup::runProgram("/usr/bin/gs", {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-r600", "-sDEVICE=pbmraw",
                                                      "-o", (dir / "page-%03d.pbm").string(), pdf.string()}) == 0;
            // Ghostscript numbers its output files from 1, so the loop goes from page-001 to
            // page-020, and it stops at the first failure. The 20 starts of pbmtojbg count in the
            // measured time.
            for (int i = 1; ok && i <= kRepeat; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "page-%03d", i);
                ok = jobsetup::runProgram("/usr/bin/pbmtojbg", {(dir / (std::string(name) + ".pbm")).string(),
                                                                (dir / (std::string(name) + ".jbg")).string()}) == 0;
            }
        } else {
            ok = jobsetup::runProgram("/usr/bin/gs", {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-r600",
                                                      "-sDEVICE=tiffsep1", "-o", (dir / "page-%03d.tif").string(),
                                                      pdf.string()}) == 0;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("ghostscript failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    const double ppm = kRepeat * 60.0 / seconds;
    state.counters["pages_per_minute"] = ppm;
    pagesPerMinute()[std::string(page.name) + "/gs"] = ppm;
}

}  // namespace

int main(int argc, char** argv)
{
    for (const Page& page : kPages) {
        for (int threads : {1, 0})
            benchmark::RegisterBenchmark((std::string("ours/") + page.name + (threads ? "/threads" : "/no_threads")).c_str(),
                                         ours, page, threads)
                ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ghostscript/") + page.name).c_str(), ghostscript, page)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& f = pagesPerMinute();
    for (const Page& page : kPages) {
        const std::string n = page.name;
        // A page whose Ghostscript run failed or was filtered out has no figure to divide by. A
        // missing figure of ours reads as 0 instead, through operator[].
        if (!f.count(n + "/gs") || !f[n + "/gs"])
            continue;
        std::printf("%s: ours %.0f ppm with band threads, %.0f without; Ghostscript %.0f ppm; ratio %.2f / %.2f\n",
                    page.name, f[n + "/threads"], f[n + "/no_threads"], f[n + "/gs"], f[n + "/threads"] / f[n + "/gs"],
                    f[n + "/no_threads"] / f[n + "/gs"]);
    }
    // With an error code passed in, a failed removal is ignored rather than thrown.
    std::error_code ec;
    fs::remove_all(workDir(), ec);
    return 0;
}
