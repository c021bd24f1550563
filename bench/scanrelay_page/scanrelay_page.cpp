// One 600 dpi A4 colour page (4,960 x 7,016) from the library double, in memory. The band reader fills the
// page stream (one library call per line, bands appended to a stream over global memory) against the same
// per-line calls copying into a std::vector that doubles: target at most 1.5. The page saved as a colour
// JPEG through the codec (SaveScanPage type 4) against libjpeg compressing the same rows from memory at the
// codec's quality: target at most 1.2.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/ratio_reporter.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "gdiplus/gdiplus.h"
#include "module/library.h"
#include "ole/objbase.h"
#include "page_saver.h"
#include "scanner.h"
// After the platform's types, whose TRUE and FALSE libjpeg then leaves alone.
#include <jpeglib.h>

namespace {

constexpr const char16_t* kSimFolder = u"C:\\Windows\\twain_32\\VEXO\\SIM\\";
constexpr const char16_t* kSimLibrary = u"C:\\Windows\\twain_32\\VEXO\\SIM\\SIMlldx64.dll";
constexpr int kResolution = 600;
constexpr int kWidth = 9921, kHeight = 14032;  // A4 in 1/1200 inch: 4,960 x 7,016 pixels at 600 dpi

template <typename F>
F simEntry(const char* name)
{
    HMODULE sim = GetModuleHandleW(u"SIMlldx64.dll");
    return sim ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(sim, name))) : nullptr;
}

struct Page {
    scanrelay::CScanner scanner{{}};
    scanrelay::ScanParameters scan{};

    Page()
    {
        scanner.InitDevmonInterfaces(kSimLibrary);
        scanner.DevMon_Open("bench", 1, 1);
        reset();
    }
    // A fresh page: the library double and the reader back at the first line, the call log emptied.
    void reset()
    {
        simEntry<void (*)(int32_t, int32_t)>("LldSim_SetPage")(kWidth * kResolution / 1200, kHeight * kResolution / 1200);
        scan = {.colourMode = 2, .resolutionX = kResolution, .resolutionY = kResolution, .width = kWidth, .height = kHeight};
        scanner.SetScanParameterEx(scan);
        simEntry<const char* (*)()>("LldSim_Log")();
    }
    // The page read into a stream, as the scan thread does it.
    IStream* read()
    {
        IStream* stream = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &stream);
        std::vector<BYTE> header;
        scanner.BmpHeader(header);
        stream->Write(header.data(), static_cast<ULONG>(header.size()), nullptr);
        std::vector<BYTE> band(0x100000);
        DWORD bytes = 0;
        int percent = 0;
        while (scanner.ReadBand(band.data(), band.size(), bytes, percent) == 0)
            stream->Write(band.data(), bytes, nullptr);
        return stream;
    }
};

Page& page()
{
    static Page p;
    return p;
}

void BM_BandReader(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        page().reset();
        state.ResumeTiming();
        IStream* stream = page().read();
        benchmark::DoNotOptimize(stream);
        stream->Release();
    }
}

// The same library calls, one a line, each line copied into a vector that doubles.
void BM_PlainLines(benchmark::State& state)
{
    using Read = int32_t (*)(void*, unsigned char*, int32_t, int32_t*);
    page();  // loads the library double
    auto readLine = simEntry<Read>("ScanLink_ReadScanData");
    const int lines = page().scanner.pageLines();
    const int lineBytes = page().scanner.pixelsPerLine() * 3;
    std::vector<unsigned char> line(static_cast<size_t>(page().scanner.stride()));
    for (auto _ : state) {
        state.PauseTiming();
        page().reset();
        state.ResumeTiming();
        std::vector<unsigned char> out;
        for (int y = 0; y < lines; ++y) {
            int32_t got = 0;
            readLine(nullptr, line.data(), lineBytes, &got);
            out.insert(out.end(), line.begin(), line.end());
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// Each page saved once, straight after it was read, as a job saves it.
void BM_SaveJpeg(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        page().reset();
        IStream* stream = page().read();
        state.ResumeTiming();
        benchmark::DoNotOptimize(scanrelay::SaveScanPage(stream, u"C:\\page.jpg", scanrelay::PageFileType::Jpeg, 2,
                                                         scanrelay::PageFileType::Jpeg));
        state.PauseTiming();
        stream->Release();
        state.ResumeTiming();
    }
}

// libjpeg alone: the same page's rows, top-down red-green-blue in memory, at the codec's quality (75)
// into memory.
void BM_PlainJpeg(benchmark::State& state)
{
    page().reset();
    IStream* stream = page().read();
    const int width = page().scanner.pixelsPerLine(), height = page().scanner.pageLines();
    const size_t stride = static_cast<size_t>(page().scanner.stride());
    std::vector<unsigned char> bmp(54 + stride * height);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    stream->Read(bmp.data(), static_cast<ULONG>(bmp.size()), nullptr);
    stream->Release();
    std::vector<unsigned char> rows(static_cast<size_t>(width) * 3 * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rows[(static_cast<size_t>(y) * width + x) * 3 + c] = bmp[54 + y * stride + 3 * x + 2 - c];
    for (auto _ : state) {
        jpeg_compress_struct info{};
        jpeg_error_mgr error{};
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &out, &size);
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 75, TRUE);
        jpeg_start_compress(&info, TRUE);
        for (int y = 0; y < height; ++y) {
            JSAMPROW row = rows.data() + static_cast<size_t>(y) * width * 3;
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::free(out);
    }
}

BENCHMARK(BM_BandReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "scanrelay-page-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    if (made) ::setenv("PRINTSUITE_ROOT", made, 1);
    ps::fs::initRoot();
    auto folder = ps::fs::toHostPath(kSimFolder);
    std::filesystem::create_directories(*folder);
    std::filesystem::copy_file(LLDSIM_PATH, *folder / std::filesystem::path(LLDSIM_PATH).filename(),
                               std::filesystem::copy_options::overwrite_existing);
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    GdiplusStartup(&token, &input, nullptr);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("ScanRelay's 600 dpi A4 colour page against the plain work",
                           {{"BM_BandReader/real_time", "BM_PlainLines/real_time", "<= 1.5"},
                            {"BM_SaveJpeg/real_time", "BM_PlainJpeg/real_time", "<= 1.2"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    GdiplusShutdown(token);
    if (made) std::filesystem::remove_all(made);
    return 0;
}
