// The job pipeline's drain against dd: the fake renderer echoes 256 MiB of sheets as band blocks, which
// PM_DrainBandBlocks writes through the spooler into the port's file in 4,096-byte pieces; dd bs=4096
// copies the same bytes from one file to another in the same folder. Prints MiB/s and the time ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fs/test_root.h"
#include "page_records.h"
#include "pipeline.h"
#include "settings.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace {

constexpr size_t kSheetData = 4u << 20;          // BitBlt bytes per sheet
constexpr int kSheets = 64;                       // 64 x 4 MiB = 256 MiB
constexpr char16_t kPort[] = u"C:\\out\\bench.prn";

struct Results {
    double pipelineSeconds = 0;
    double ddSeconds = 0;
    uint64_t bytes = 0;
} results;

// A sandbox queue whose driver folder holds the fake renderer.
class Sandbox {
public:
    Sandbox()
    {
        const auto folder = *ps::fs::toHostPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
        std::filesystem::copy_file(FAKE_RENDERER, folder / "KRM7300RDR.DLL.so",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(folder / "KRM7300drv.dll.so").put('\0');
        std::ofstream(folder / "KRM7300ui.dll.so").put('\0');
        std::filesystem::create_directories(*ps::fs::toHostPath(u"C:\\out"));
        ps::spool::addDriver(u"Model", u"KRM7300drv.dll", u"KRM7300ui.dll");
        ps::spool::addPort({kPort, ps::spool::PortKind::Path});
        ps::spool::addQueue(u"Bench", u"Model", kPort);
    }
    std::filesystem::path port() const { return *ps::fs::toHostPath(kPort); }
    std::filesystem::path host() const { return root_.host(); }

private:
    ps::fs::ScopedTestRoot root_;
};

Sandbox& sandbox()
{
    static Sandbox box;
    return box;
}

// One job of kSheets sheets through PM_AddAPage and PM_CloseJob; returns the port's byte count.
uint64_t printJob(const std::vector<uint8_t>& data)
{
    auto pdev = std::make_unique<driver::PDEV>();
    driver::DrvDefaultSettings(&pdev->enviro, u"Bench");
    pdev->dwResX = pdev->dwResY = 600;
    driver::DrvPageSetup(pdev.get(), &pdev->enviro);
    std::u16string queue = u"Bench", doc = u"bench";
    OpenPrinterW(reinterpret_cast<LPWSTR>(queue.data()), &pdev->hPrinter, nullptr);
    DOC_INFO_1W info{};
    info.pDocName = reinterpret_cast<LPWSTR>(doc.data());
    StartDocPrinterW(pdev->hPrinter, 1, reinterpret_cast<LPBYTE>(&info));
    std::vector<uint8_t> message = driver::emptyPageMessage(*pdev);
    std::vector<uint8_t> job = driver::DLCMF_FillJobInfo(*pdev, driver::JobConfig{});
    for (int k = 1; k <= kSheets; ++k) {
        ++pdev->wPhysPageCount;
        driver::PageHandOff page = driver::pageHandOff(message, std::span<const uint8_t>(job).subspan(8));
        page.blocks[1].pieces.push_back(data);
        if (!driver::PM_AddAPage(pdev.get(), pdev->hPrinter, page))
            std::abort();
    }
    driver::PM_CloseJob(pdev.get(), pdev->hPrinter);
    EndDocPrinter(pdev->hPrinter);
    ClosePrinter(pdev->hPrinter);
    return std::filesystem::file_size(sandbox().port());
}

void BM_PipelineDrain(benchmark::State& state)
{
    std::vector<uint8_t> data(kSheetData);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 131 + 7);
    sandbox();
    for (auto _ : state) {
        // As for dd: the job's file is new, not an old one cut back.
        std::filesystem::remove(sandbox().port());
        const auto start = std::chrono::steady_clock::now();
        results.bytes = printJob(data);
        results.pipelineSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(results.pipelineSeconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * results.bytes));
}
BENCHMARK(BM_PipelineDrain)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// dd copies the job the pipeline wrote, 4,096 bytes per read and write, between files of one folder.
void BM_DdCopy(benchmark::State& state)
{
    const std::filesystem::path source = sandbox().host() / "dd-source.prn", target = sandbox().host() / "dd-target.prn";
    std::filesystem::copy_file(sandbox().port(), source, std::filesystem::copy_options::overwrite_existing);
    const std::string command = "dd if=" + source.string() + " of=" + target.string() + " bs=4096 status=none";
    for (auto _ : state) {
        std::filesystem::remove(target);
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("dd failed");
        results.ddSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(results.ddSeconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(source)));
}
BENCHMARK(BM_DdCopy)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (results.ddSeconds > 0)
        std::printf("pipeline %.0f MiB/s, dd %.0f MiB/s, time ratio pipeline/dd %.2f (target at most 1.5)\n",
                    results.bytes / results.pipelineSeconds / (1 << 20), results.bytes / results.ddSeconds / (1 << 20),
                    results.pipelineSeconds / results.ddSeconds);
    return 0;
}
