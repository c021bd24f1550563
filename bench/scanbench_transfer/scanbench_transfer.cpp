// One 600 dpi A4 colour page (4,960 × 7,016 × 24 bits, about 104 MB) taken in 10 MiB transfer blocks into a
// page of ScanBench's page store (a view of the page's file mapping per block, as GetImage copies them),
// against plain pwrite of the same blocks into a file of the same size in the same folder. Both on tmpfs
// (/dev/shm) when it is there. Target: at most 1.5 times the pwrite time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/ratio_reporter.h"
#include "fs/mapping.h"
#include "fs/paths.h"
#include "mapped_image.h"
#include "scanbench_dlg.h"

namespace {

constexpr uint32_t kStride = (4960 * 24 + 31) / 32 * 4;
constexpr uint32_t kRows = 7016;
constexpr uint32_t kPageBytes = kStride * kRows;
constexpr uint32_t kBlockRows = scanbench::kMaxTransferBuffer / kStride;

std::vector<uint8_t>& block()
{
    static std::vector<uint8_t> b(size_t{kBlockRows} * kStride, 0x5A);
    return b;
}

void BM_PageStore(benchmark::State& state)
{
    for (auto _ : state) {
        scanbench::CMappedImage page;
        if (!page.CreateMapping(kPageBytes + scanbench::kMappingHeadroom)) {
            state.SkipWithError("no mapping");
            return;
        }
        for (uint32_t row = 0; row < kRows; row += kBlockRows) {
            const uint32_t rows = std::min(kBlockRows, kRows - row);
            void* data = nullptr;
            void* view = page.GetDataHandle(row * kStride, rows * kStride, &data);
            std::memcpy(data, block().data(), size_t{rows} * kStride);
            UnmapViewOfFile(view);
        }
        page.Release();
    }
}

void BM_Pwrite(benchmark::State& state)
{
    const std::filesystem::path file = ps::fs::root() / "pwrite.bin";
    for (auto _ : state) {
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::ftruncate(fd, kPageBytes + scanbench::kMappingHeadroom) != 0) {
            state.SkipWithError("no file");
            return;
        }
        for (uint32_t row = 0; row < kRows; row += kBlockRows) {
            const uint32_t rows = std::min(kBlockRows, kRows - row);
            if (::pwrite(fd, block().data(), size_t{rows} * kStride, off_t{row} * kStride) < 0) state.SkipWithError("pwrite");
        }
        ::close(fd);
        ::unlink(file.c_str());
    }
}

BENCHMARK(BM_PageStore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pwrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The page files go to the root's temporary folder: a root on tmpfs when there is one.
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "scanbench-bench-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    if (made) ::setenv("PRINTSUITE_ROOT", made, 1);
    ps::fs::initRoot();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("page store against pwrite",
                           {{"BM_PageStore/real_time", "BM_Pwrite/real_time", "<= 1.5"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (made) std::filesystem::remove_all(made);
    return 0;
}
