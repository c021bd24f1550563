// Every scanned page passes through a pool (a file pool usually twice) and is often turned. In one run:
// 1 GiB of 600-dpi A4 colour pages through CDataPoolFile on tmpfs against plain write then read of the
// same bytes in the same folder; the same bands through the CDataPool ring against a pipe between two
// threads; RotateRight90 and Rotate180 against OpenCV's cv::rotate on one thread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "data_pool.h"
#include "data_pool_file.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "image_routines.h"

namespace {

// A4 at 600 dpi in colour: 4,960 × 7,016 pixels, bands of 64 lines.
constexpr uint32_t kWidth = 4960, kHeight = 7016, kLineBytes = 3 * kWidth;
// 14,880 bytes a line times 7,016 lines gives 104,398,080 bytes, so page sizes and offsets fit in
// 32 bits.
constexpr uint32_t kPageBytes = kLineBytes * kHeight;
// A band is 952,320 bytes. 7,016 lines make 109 full bands and a last one of 40 lines (595,200
// bytes), which is why each writer takes the smaller of a band and what is left.
constexpr uint32_t kBandBytes = 64 * kLineBytes;
constexpr uint64_t kTotalBytes = 1ull << 30;
constexpr uint32_t kRequest = 64 * 1024;
// Rounded up to whole pages: 1,073,741,824 / 104,398,080 is about 10.3, so 11 pages pass through,
// slightly more than 1 GiB.
const int kPages = static_cast<int>((kTotalBytes + kPageBytes - 1) / kPageBytes);

// The bytes are built once, on the first call, and shared by the pool benchmarks and their peers,
// so both sides move the same data. Later calls, also from the writer threads, only read them.
const std::vector<uint8_t>& band()
{
    static std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kBandBytes);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 13);
        return b;
    }();
    return bytes;
}

// A writer thread puts the pages band by band while this thread takes them out in 64 KiB requests.
// Both loops count the same pages and bytes, so the join comes after the last byte of the last
// page has been read.
void FilePool_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        CDataPoolFile pool;
        pool.SetDataSize(kPageBytes);
        std::thread writer([&] {
            for (int page = 0; page < kPages; ++page) {
                pool.ResetPool();
                for (uint32_t at = 0; at < kPageBytes; at += kBandBytes) {
                    uint32_t put = 0;
                    pool.Put(band().data(), std::min(kBandBytes, kPageBytes - at), &put);
                }
                pool.EndData();
            }
        });
        std::vector<uint8_t> buffer(kRequest);
        for (int page = 0; page < kPages; ++page) {
            for (uint32_t at = 0; at < kPageBytes;) {
                uint32_t want = std::min(kRequest, kPageBytes - at);
                // A non-zero result means the data is not there yet or the wait failed; the same
                // request is then made again, with the offset unchanged.
                if (pool.WaitForDateLen(want) != 0) continue;
                int32_t got = 0;
                pool.Get(buffer.data(), static_cast<int32_t>(want), &got);
                // The offset moves by what was delivered, not by what was asked, so a short read
                // is followed by a request for the rest.
                at += static_cast<uint32_t>(got);
            }
        }
        writer.join();
    }
    // Counts whole pages, 11 of them in each iteration, and not the 1 GiB they were rounded up
    // from.
    state.SetBytesProcessed(state.iterations() * int64_t(kPageBytes) * kPages);
}

// Each page is written in full and then read back on one thread, with the band and request sizes
// of the pool run. The folder comes from the test root, so main must have created that first.
void FilePool_PlainFiles(benchmark::State& state)
{
    auto folder = *ps::fs::toHostPath(u"C:\\");
    std::vector<uint8_t> buffer(kRequest);
    for (auto _ : state) {
        for (int page = 0; page < kPages; ++page) {
            auto path = folder / ("plain-" + std::to_string(page) + ".dat");
            int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            for (uint32_t at = 0; at < kPageBytes; at += kBandBytes)
                (void)!::write(out, band().data(), std::min(kBandBytes, kPageBytes - at));
            ::close(out);
            int in = ::open(path.c_str(), O_RDONLY);
            while (::read(in, buffer.data(), kRequest) > 0) {}
            ::close(in);
            ::unlink(path.c_str());
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPageBytes) * kPages);
}

void RingPool_Ours(benchmark::State& state)
{
    // A scanner object keeps its ring for the whole session and resets it for each page.
    CDataPool pool;
    for (auto _ : state) {
        // No writer runs at this point, because the previous iteration joined its thread; the
        // reset cannot cut into a transfer.
        pool.ResetPool();
        pool.SetDataSize(kPageBytes);
        std::thread writer([&] {
            for (uint32_t at = 0; at < kPageBytes; at += kBandBytes) {
                uint32_t len = std::min(kBandBytes, kPageBytes - at), put = 0;
                // Waits for room for the whole band, since the Put after it is made once and not
                // repeated for a remainder.
                while (pool.WaitForFreeLen(len) != 0) {}
                pool.Put(band().data(), len, &put);
            }
        });
        std::vector<uint8_t> buffer(kRequest);
        for (uint32_t at = 0; at < kPageBytes;) {
            uint32_t want = std::min(kRequest, kPageBytes - at);
            if (pool.WaitForDateLen(want) != 0) continue;
            uint32_t got = 0;
            pool.Get(buffer.data(), want, &got);
            at += got;
        }
        writer.join();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPageBytes));
}

// The pipe is asked for 1 MiB, enough for one whole band. The writer's close of its end makes read
// return 0, which ends the reading loop, so the join has to come after that loop.
void RingPool_Pipe(benchmark::State& state)
{
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) state.SkipWithError("pipe");
        ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
        std::thread writer([&] {
            for (uint32_t at = 0; at < kPageBytes; at += kBandBytes) {
                uint32_t len = std::min(kBandBytes, kPageBytes - at);
                // A write to a pipe may take fewer bytes than offered, so the loop goes on from
                // the first byte not yet taken.
                for (uint32_t done = 0; done < len;) {
                    ssize_t n = ::write(fds[1], band().data() + done, len - done);
                    if (n <= 0) return;
                    done += static_cast<uint32_t>(n);
                }
            }
            ::close(fds[1]);
        });
        std::vector<uint8_t> buffer(kRequest);
        while (::read(fds[0], buffer.data(), kRequest) > 0) {}
        writer.join();
        ::close(fds[0]);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPageBytes));
}

std::vector<uint8_t>& page()
{
    static std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> p(kPageBytes);
        // i * 7 alone repeats every 256 bytes; the shifted term adds one more every 4,096 bytes,
        // so blocks of the page differ.
        for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
        return p;
    }();
    return bytes;
}

void Turn_Ours(benchmark::State& state)
{
    auto& pixels = page();
    bool right = state.range(0) == 90;
    for (auto _ : state) {
        // Width and height stay the same in each pass, even after a quarter turn: the byte count
        // does not change, and the pixel values do not matter to the timing.
        if (right) RotateRight90(kWidth, kHeight, pixels.data(), 3);
        else Rotate180(kWidth, kHeight, pixels.data(), 3);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void Turn_OpenCv(benchmark::State& state)
{
    // The matrix wraps the shared page without copying it. The result goes to a separate matrix,
    // allocated by the first rotate and reused by later ones, as its size and type stay the same.
    cv::Mat source(kHeight, kWidth, CV_8UC3, page().data());
    cv::Mat out;
    int code = state.range(0) == 90 ? cv::ROTATE_90_CLOCKWISE : cv::ROTATE_180;
    for (auto _ : state) {
        cv::rotate(source, out, code);
        benchmark::DoNotOptimize(out.data);
    }
}

}  // namespace

// The pool benchmarks are judged by elapsed time, because CPU time of the main thread would leave
// out the writer thread's work. The fixed iteration count becomes part of the benchmark's name.
BENCHMARK(FilePool_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(FilePool_PlainFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(RingPool_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(RingPool_Pipe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// The turns run on one thread and keep the default CPU time, so their names carry no real_time
// suffix.
BENCHMARK(Turn_Ours)->Arg(90)->Arg(180)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Turn_OpenCv)->Arg(90)->Arg(180)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // Keeps OpenCV from spreading the rotation over worker threads.
    cv::setNumThreads(1);
    // The pools' files go to tmpfs, as the platform's temporary folder would be on a scanning machine.
    if (std::filesystem::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
    ps::fs::ScopedTestRoot root;
    benchmark::Initialize(&argc, argv);
    // Each pair must repeat the registered names exactly, with argument, iteration count and time
    // suffix; a change to a registration above needs the same change here.
    RatioReporter reporter("ScanLink core against its peers (time ratio, ours / peer)",
                           {{"FilePool_Ours/iterations:2/real_time", "FilePool_PlainFiles/iterations:2/real_time", "<= 1.5"},
                            {"RingPool_Ours/iterations:3/real_time", "RingPool_Pipe/iterations:3/real_time", "<= 1.5"},
                            {"Turn_Ours/90/iterations:5", "Turn_OpenCv/90/iterations:5", "<= 2.0"},
                            {"Turn_Ours/180/iterations:5", "Turn_OpenCv/180/iterations:5", "<= 2.0"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
