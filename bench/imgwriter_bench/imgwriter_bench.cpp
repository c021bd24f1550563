// SaveAsJPG and SaveAsTIFF of an A4 page at 300 dpi from a file mapping on tmpfs, against libjpeg and libtiff
// writing the same rows from memory; and PDF_Finish of 20 pages in MB/s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/handle.h"
#include "bench/ratio_reporter.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/mapping.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "imgwriter/imgwriter.h"

// After the platform's headers: libjpeg defines TRUE and FALSE as macros.
#include <jpeglib.h>
#include <tiffio.h>

namespace {

// Two pages, colour and gray, are built once and hold the same pixels twice: as rows in memory and
// as a file mapping described by an ImgWriterImage. The ImgWriter benchmarks are given the image,
// while plainJpeg and plainTiff read the rows directly with matching settings, so both sides code
// identical input. main must set up the root directory and C:\bench before the benchmarks run,
// because building a page and writing the results both go through paths under them.
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

// A scanned-looking page: smooth gradients with some texture, so the coders do real work.
std::vector<uint8_t> makeRows(int bits)
{
    // Rows are rounded up to whole 32-bit words. At 24 bits that is 2480 × 24 = 59520 bits, or
    // 1860 words, giving 7440 bytes; at 8 bits it is 2480 bytes. Neither width needs padding.
    const size_t line = (static_cast<size_t>(kWidth) * bits + 31) / 32 * 4;
    std::vector<uint8_t> rows(line * kHeight);
    // The fixed seed gives the same pixels in each run, so times and file sizes can be compared
    // between runs.
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (size_t i = 0; i < static_cast<size_t>(kWidth) * bits / 8; ++i) {
            noise = noise * 1103515245u + 12345u;
            // The gradient is halved to 0..127 and the noise adds 0..15, so the sum peaks at 142
            // and fits a byte. For i = 300 and y = 40 it is (100 + 10) / 2 = 55 plus noise. The
            // noise comes from the upper bits because the low bits of such a generator repeat
            // quickly.
            rows[y * line + i] = static_cast<uint8_t>((i / 3 + y / 4) % 256 / 2 + ((noise >> 16) & 15));
        }
    return rows;
}

// A page as ScanBench keeps it: a temporary file behind a mapping.
struct Page {
    std::vector<uint8_t> rows;
    ImgWriterImage image{};
    std::u16string file;

    explicit Page(int bits) : rows(makeRows(bits))
    {
        WCHAR temp[MAX_PATH + 1] = {}, name[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, temp);
        // A unique number of 0 makes the call pick a free name and create the file, so the open
        // that follows finds it already there.
        GetTempFileNameW(temp, u"Img", 0, name);
        file = name;
        HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The file is still empty; giving the mapping a size extends it to hold the whole page.
        image.m_hFileMapping = CreateFileMappingW(h, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(rows.size()), nullptr);
        // The mapping keeps the file open by itself, so the file handle is no longer needed.
        CloseHandle(h);
        void* view = MapViewOfFile(image.m_hFileMapping, FILE_MAP_WRITE, 0, 0, rows.size());
        std::memcpy(view, rows.data(), rows.size());
        UnmapViewOfFile(view);
        image.m_dwTotalSize = static_cast<DWORD>(rows.size());
        image.m_iWidth = kWidth;
        image.m_iHeight = kHeight;
        image.m_iBitsPerPixel = bits;
        // Must equal the line length in makeRows, since the peers step through rows with this
        // value.
        image.m_iLineBytes = static_cast<INT>((kWidth * bits + 31) / 32 * 4);
        image.m_iResolution = 300;
    }
    ~Page()
    {
        // The mapping goes first, because under Win32 rules a file with an open mapping cannot be
        // deleted.
        CloseHandle(image.m_hFileMapping);
        DeleteFileW(file.c_str());
    }
};

Page& page(int bits)
{
    // The first call builds both pages, whichever depth is asked for. The benchmarks make that
    // call ahead of their loops, so it is not timed. A depth other than 24 yields the gray page.
    static Page colour(24), gray(8);
    return bits == 24 ? colour : gray;
}

std::string hostOut(const char16_t* name)
{
    // Translates the Windows path to its host path, so the peers write to the same directory as
    // ImgWriter.
    return ps::fs::toHostPath(std::u16string(u"C:\\bench\\") + name)->string();
}

void plainJpeg(const Page& p, const std::string& path)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before the compressor is created, as creation can
    // already report errors. The standard one ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = p.image.m_iBitsPerPixel == 24 ? 3 : 1;
    cinfo.in_color_space = cinfo.input_components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Picks the JPEG colour space from in_color_space, so that must be set by now. It also resets
    // quality and density, which is why those follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // Unit 1 means dots per inch.
    cinfo.density_unit = 1;
    cinfo.X_density = cinfo.Y_density = 300;
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(p.rows.data()) + cinfo.next_scanline * static_cast<size_t>(p.image.m_iLineBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes out the remaining data, so the file may be closed only after it.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

void plainTiff(const Page& p, const std::string& path)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    const int samples = p.image.m_iBitsPerPixel == 24 ? 3 : 1;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    // The strip height is worked out from the width and sample layout, so those fields are set
    // beforehand.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
    // Rows go in from top to bottom, since LZW codes a strip as one stream and cannot go back
    // within it.
    for (int r = 0; r < kHeight; ++r)
        TIFFWriteScanline(t, const_cast<uint8_t*>(p.rows.data()) + r * static_cast<size_t>(p.image.m_iLineBytes), r, 0);
    // Flushes the last strip and writes the directory; the cost of both belongs to the measured
    // time.
    TIFFClose(t);
}

void SaveAsJPG_(benchmark::State& state)
{
    Page& p = page(static_cast<int>(state.range(0)));
    // Quality 90 matches plainJpeg. Each iteration writes to the same file name.
    for (auto _ : state) benchmark::DoNotOptimize(SaveAsJPG(&p.image, u"C:\\bench\\a.jpg", 90));
}
void PlainLibjpeg(benchmark::State& state)
{
    Page& p = page(static_cast<int>(state.range(0)));
    // Resolved once before the loop, so the path translation is not charged to libjpeg.
    const std::string path = hostOut(u"b.jpg");
    for (auto _ : state) plainJpeg(p, path);
}
void SaveAsTIFF_(benchmark::State& state)
{
    Page& p = page(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SaveAsTIFF(&p.image, u"C:\\bench\\a.tif", 0));
}
void PlainLibtiff(benchmark::State& state)
{
    Page& p = page(static_cast<int>(state.range(0)));
    const std::string path = hostOut(u"b.tif");
    for (auto _ : state) plainTiff(p, path);
}
void PDF_Finish_20Pages(benchmark::State& state)
{
    Page& p = page(24);
    uint64_t bytes = 0;
    for (auto _ : state) {
        // Preparing the 20 pages is left out of the time; only PDF_Finish and the file size query
        // after it are measured.
        state.PauseTiming();
        ImgWriterPathList paths;
        for (int i = 1; i <= 20; ++i) {
            std::u16string path;
            PDF_AddPage(&p.image, path, i);
            paths.push_back(path);
        }
        state.ResumeTiming();
        PDF_Finish(paths, kWidth, kHeight, 300, 24, u"C:\\bench\\doc.pdf");
        // Throughput is counted in bytes of finished PDF, not in raw pixels.
        bytes += std::filesystem::file_size(hostOut(u"doc.pdf"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Wall time is the target. CPU time is the whole process's, so the read-ahead thread's share of the mapping
// work shows there; the peers use one thread.
BENCHMARK(SaveAsJPG_)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(PlainLibjpeg)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(SaveAsTIFF_)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(PlainLibtiff)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
// The count is fixed because the library would otherwise choose it from the timed part alone, and
// each iteration also adds 20 untimed pages.
BENCHMARK(PDF_Finish_20Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // The root on tmpfs, so the disk does not weigh in on either side.
    const std::filesystem::path root = std::filesystem::path("/dev/shm") / ("imgwriter-bench-" + std::to_string(getpid()));
    ::setenv("PRINTSUITE_ROOT", root.c_str(), 1);
    // Comes after the environment variable is set, so that the root is the directory on tmpfs.
    ps::fs::initRoot();
    // The peers need this directory too, as fopen and TIFFOpen do not create missing folders.
    CreateDirectoryW(u"C:\\bench", nullptr);
    // Medians of several runs, ours and the peers' taken in turns: a shared build machine is noisy, and a load
    // that comes and goes then weighs on both sides alike.
    std::vector<char*> args(argv, argv + argc);
    // Named strings rather than temporaries, because args keeps raw pointers into them that
    // Initialize reads later.
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Placed right after the program name and ahead of the user's own flags, so a repetition count
    // given on the command line is parsed later and wins.
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data()});
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    // Medians of the repetitions stand for each benchmark.
    auto median = [](const char* name) { return std::string(name) + "/process_time/real_time_median"; };
    RatioReporter reporter("wall time ratios ImgWriter / plain library (medians of 5)",
                           {{median("SaveAsJPG_/24"), median("PlainLibjpeg/24"), "<= 1.1"},
                            {median("SaveAsJPG_/8"), median("PlainLibjpeg/8"), "<= 1.1"},
                            {median("SaveAsTIFF_/24"), median("PlainLibtiff/24"), "<= 1.1"},
                            {median("SaveAsTIFF_/8"), median("PlainLibtiff/8"), "<= 1.1"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing after the results are out.
    std::filesystem::remove_all(root, ec);
    return 0;
}
