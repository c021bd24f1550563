// A package folder of 1 GiB on tmpfs (a few large archives, some hundred middle-sized modules and
// thousands of small files in nested folders), copied with CopyFolderTree and removed with
// DeleteFolderTree, each against coreutils' cp -a and rm -rf on the same tree in the same run.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "fs/test_root.h"
#include "setup/file_routines.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;

constexpr uint64_t kTreeBytes = uint64_t(1) << 30;
constexpr std::u16string_view kSource = u"C:\\pkg";
constexpr std::u16string_view kTarget = u"C:\\copy";

stdfs::path sourceHost, targetHost;

// Writes `size` bytes of a pattern that differs from file to file.
void writeFile(const stdfs::path& path, uint64_t size, uint32_t seed)
{
    static std::vector<char> pattern = [] {
        std::vector<char> bytes(size_t(1) << 20);
        uint32_t x = 2463534242u;
        for (char& b : bytes) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            b = static_cast<char>(x);
        }
        return bytes;
    }();
    std::ofstream out(path, std::ios::binary);
    size_t at = (seed * 4099u) % pattern.size();
    for (uint64_t left = size; left > 0;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, pattern.size() - at));
        out.write(pattern.data() + at, static_cast<std::streamsize>(n));
        left -= n;
        at = 0;
    }
}

// Two archives of 256 MiB, 200 modules of 2 MiB, and small files of 1 to 31 KiB in 64 folders two
// levels deep until the tree holds 1 GiB.
void makeTree(const stdfs::path& root)
{
    uint64_t total = 0;
    uint32_t seed = 1;
    stdfs::create_directories(root / "OCR");
    for (int i = 0; i < 2; ++i, total += 256u << 20) writeFile(root / "OCR" / ("ocrdata" + std::to_string(i) + ".cab"), 256u << 20, seed++);
    stdfs::create_directories(root / "Driver" / "x64");
    for (int i = 0; i < 200; ++i, total += 2u << 20) writeFile(root / "Driver" / "x64" / ("module" + std::to_string(i) + ".dll.so"), 2u << 20, seed++);
    for (int n = 0; total < kTreeBytes; ++n) {
        stdfs::path folder = root / "Res" / ("Lang" + std::to_string(n % 8)) / ("Part" + std::to_string(n / 8 % 8));
        if (n < 64) stdfs::create_directories(folder);
        uint64_t size = std::min<uint64_t>(1024 + (n * 7919u) % (30 * 1024), kTreeBytes - total);
        writeFile(folder / ("file" + std::to_string(n) + ".dat"), size, seed++);
        total += size;
    }
}

// Runs a coreutils program and waits for it; false when it does not end with 0.
bool run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Copy_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        stdfs::remove_all(targetHost);
        stdfs::create_directory(targetHost);
        state.ResumeTiming();
        if (ps::setup::CopyFolderTree(kSource, kTarget, kSource.size() * sizeof(char16_t)) != 0)
            state.SkipWithError("CopyFolderTree failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kTreeBytes));
}

void Copy_CpA(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        stdfs::remove_all(targetHost);
        state.ResumeTiming();
        if (!run({"cp", "-a", sourceHost.string(), targetHost.string()})) state.SkipWithError("cp -a failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kTreeBytes));
}

void Delete_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        stdfs::remove_all(targetHost);
        run({"cp", "-a", sourceHost.string(), targetHost.string()});
        state.ResumeTiming();
        if (ps::setup::DeleteFolderTree(kTarget) != 0 || stdfs::exists(targetHost)) state.SkipWithError("DeleteFolderTree failed");
    }
}

void Delete_RmRf(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        stdfs::remove_all(targetHost);
        run({"cp", "-a", sourceHost.string(), targetHost.string()});
        state.ResumeTiming();
        if (!run({"rm", "-rf", targetHost.string()})) state.SkipWithError("rm -rf failed");
    }
}

BENCHMARK(Copy_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Copy_CpA)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Delete_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Delete_RmRf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // The sandbox root, and with it both trees, on tmpfs: the figures are the routines', not a disk's.
    if (stdfs::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
    ps::fs::ScopedTestRoot root;
    sourceHost = root.host() / "c" / "pkg";
    targetHost = root.host() / "c" / "copy";
    makeTree(sourceHost);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("Package folder copy and removal against coreutils (time ratio, ours / peer)",
                           {{"Copy_Ours/iterations:3/real_time", "Copy_CpA/iterations:3/real_time", "<= 1.2"},
                            {"Delete_Ours/iterations:3/real_time", "Delete_RmRf/iterations:3/real_time", "<= 1.2"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
