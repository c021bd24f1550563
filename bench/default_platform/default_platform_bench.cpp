// Every default-platform page crosses the job parser, two page files and the 64-line adjustment
// thread. In one run: an A4 600-dpi colour page (4,960 × 7,016, DataType 0) from the fake scanner over
// TCP on loopback through the exports, from the open to the last byte read, against a plain receive
// loop that takes the same bytes from the same fake, writes them to a file and reads them back twice;
// and the same page as a quality-85 JPEG against libjpeg decoding that file from memory.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "asp_records.h"
#include "bench/ratio_reporter.h"
#include "exports.h"
#include "fs/test_root.h"

#include <jpeglib.h>

// Measures whole scan jobs against child processes that play the scanner, one serving a raw page
// and one a JPEG. main writes the page files first, starts both children, runs the benchmarks and
// then stops the children. The library side goes through scanThroughLibrary, which does its own
// timing, while plainReceive speaks the protocol by hand and JpegPage_Libjpeg only decodes from
// memory. g_folder ties them together: main sets it before anything reads it.
extern char** environ;

namespace {

// 3 * 4960 * 7016 = 104,398,080 bytes, which fits in 32 bits.
constexpr uint32_t kWidth = 4960, kHeight = 7016, kPageBytes = 3 * kWidth * kHeight;
// Separate loopback addresses let both fakes run at the same time, each with its own page.
const std::string kRawAddress = "127.39.0.1", kJpegAddress = "127.39.0.2";
std::filesystem::path g_folder;

// Starts a fake scanner and returns its process id once it has written to its standard output, or
// -1 on failure. The page file must already exist, since only its path is handed over.
pid_t spawnFake(const std::string& address, const std::filesystem::path& page)
{
    std::vector<std::string> args = {FAKESCANNER_PATH, "--platform", "default", "--tcp", address, "--page", page.string()};
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // These pointers lead into the strings of args, so args must stay unchanged until posix_spawn
    // returns. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn(&pid, FAKESCANNER_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // Blocks until the child has written six bytes. The parent's write end is closed by now, so a
    // child that exits early gives end of file here instead of an endless wait.
    char ready[6];
    if (::read(out[0], ready, 6) != 6) pid = -1;
    ::close(out[0]);
    return pid;
}

// One job through the exports, timed from the start of the scan to the last byte read (the open before
// and the close after are not); the bytes of the delivered page.
uint64_t scanThroughLibrary(const std::string& address, double* seconds)
{
    IScanner* h = nullptr;
    // A failed open returns 0 bytes and leaves *seconds as the caller set it.
    if (ScanLink_Open(address.c_str(), &h) != 0) return 0;
    ScanLink_SetScanParameter(h, 600, 600, 2, 0, 0, kWidth * 2, kHeight * 2, 0, 0);
    auto start = std::chrono::steady_clock::now();
    ScanLink_StartScan(h);
    std::vector<uint8_t> buffer(1 << 20);
    uint64_t total = 0;
    while (total < kPageBytes) {
        // The last request is cut to what remains. With full reads, 99 buffers of 1 MiB bring
        // 103,809,024 bytes and the hundredth asks for 589,056.
        int32_t want = static_cast<int32_t>(std::min<uint64_t>(buffer.size(), kPageBytes - total)), got = 0;
        // An error ends the loop with a short total; a successful read of 0 bytes just tries
        // again.
        if (ScanLink_ReadScanData(h, buffer.data(), want, &got) != 0) break;
        total += static_cast<uint64_t>(got);
    }
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ScanLink_Close(h);
    return total;
}

// Collects exactly n bytes, as recv may return fewer than asked for. Gives false when the peer
// closes or an error occurs; the bytes received so far stay in the buffer.
bool readAll(int fd, void* to, size_t n)
{
    auto* p = static_cast<uint8_t*>(to);
    while (n > 0) {
        ssize_t got = ::recv(fd, p, n, 0);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// The plain path: the commands of a job, every data message's bytes into a file, the file read twice.
uint64_t plainReceive(const std::string& address)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(asp::kTcpPort);
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return 0;
    uint8_t block[asp::kBlockSize], settings[asp::kSettingsSize];
    // Sends a header block and its payload as one message, then waits for a single reply block
    // unless told not to. Replies share one buffer, so each overwrites the one before.
    auto command = [&](uint32_t code, const uint8_t* payload = nullptr, uint32_t size = 0, bool reply = true) {
        auto b = asp::hostBlock(code, code == asp::e_LockScanner ? 3 : 0, 0, size);
        std::vector<uint8_t> message(b.begin(), b.end());
        if (payload) message.insert(message.end(), payload, payload + size);
        ::send(fd, message.data(), message.size(), 0);
        if (reply) readAll(fd, block, sizeof block);
    };
    command(asp::e_LockScanner);
    command(asp::e_ResetScanJobSettings);
    command(asp::e_GetScanJobSettings);
    // The settings follow the reply block as a separate payload. They must be read here, or the
    // next reply would be taken from the middle of them; they are then sent back unchanged.
    readAll(fd, settings, sizeof settings);
    command(asp::e_SetScanJobSettings, settings, sizeof settings);
    // No reply is awaited, so the next block read is taken as the answer to e_StartScanJob.
    command(asp::e_PrepareScanJob, nullptr, 0, false);
    command(asp::e_StartScanJob);
    std::filesystem::path file = g_folder / "plain.dat";
    FILE* out = std::fopen(file.c_str(), "wb");
    std::vector<uint8_t> payload(1 << 20);
    for (;;) {
        if (!readAll(fd, block, sizeof block)) break;
        auto packet = asp::decodeBlock(block);
        if (packet.command == asp::e_EndJob || packet.command == asp::e_AbortScanJob) break;
        // The length counts the bytes after the block, including the data header when there is
        // one.
        uint32_t left = packet.length;
        bool image = packet.command == asp::e_ScanImageData;
        // The data header is taken off so that only page bytes reach the file. Payloads of other
        // messages are read and dropped, which keeps the stream lined up on the next block.
        if (image && left >= asp::kDataHeaderSize) {
            readAll(fd, payload.data(), asp::kDataHeaderSize);
            left -= asp::kDataHeaderSize;
        }
        while (left > 0) {
            // A message may be longer than the 1 MiB buffer, so it is taken in pieces.
            uint32_t n = std::min<uint32_t>(left, static_cast<uint32_t>(payload.size()));
            readAll(fd, payload.data(), n);
            if (image) std::fwrite(payload.data(), 1, n, out);
            left -= n;
        }
    }
    std::fclose(out);
    command(asp::e_UnlockScanner);
    ::close(fd);
    uint64_t total = 0;
    for (int pass = 0; pass < 2; ++pass) {
        FILE* in = std::fopen(file.c_str(), "rb");
        size_t n;
        // Reset for each pass, so the result is the size of the file and not twice that.
        total = 0;
        while ((n = std::fread(payload.data(), 1, payload.size(), in)) > 0) total += n;
        std::fclose(in);
    }
    return total;
}

void RawPage_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        double seconds = 0;
        benchmark::DoNotOptimize(scanThroughLibrary(kRawAddress, &seconds));
        // UseManualTime takes its figure from here, which keeps opening and closing the scanner
        // out of the result.
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPageBytes);
}

void RawPage_PlainReceive(benchmark::State& state)
{
    // Wall-clock time covers the whole call, from connecting to the second reading of the file.
    for (auto _ : state) benchmark::DoNotOptimize(plainReceive(kRawAddress));
    state.SetBytesProcessed(int64_t(state.iterations()) * kPageBytes);
}

void JpegPage_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        double seconds = 0;
        benchmark::DoNotOptimize(scanThroughLibrary(kJpegAddress, &seconds));
        state.SetIterationTime(seconds);
    }
}

void JpegPage_Libjpeg(benchmark::State& state)
{
    // Loaded before the loop, so reading the disk is not part of the decoding time.
    std::ifstream in(g_folder / "page.jpg", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint8_t> pixels(kPageBytes);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), bytes.size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // libjpeg advances output_scanline after each row, which moves the pointer on. The
            // buffer holds kPageBytes, enough for the page at three components per pixel.
            JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * info.output_components;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// The iteration count and the kind of clock become part of the reported name, such as
// RawPage_Ours/iterations:3/manual_time. Changing either means changing the names given to
// RatioReporter too.
BENCHMARK(RawPage_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(RawPage_PlainReceive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(JpegPage_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(JpegPage_Libjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ps::fs::ScopedTestRoot root;
    // PRINTSUITE_ROOT must be set by this point, because a path cannot be built from a null
    // pointer.
    g_folder = std::filesystem::path(std::getenv("PRINTSUITE_ROOT")) / "bench";
    std::filesystem::create_directories(g_folder);
    ScanLink_SetFillHole(1, 0, 0, 0, 0);  // no whitened margins: a neutral page
    {
        // The inner block closes the stream, so the page is fully written before cjpeg reads it.
        std::ofstream page(g_folder / "page.ppm", std::ios::binary);
        page << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        std::vector<char> row(3 * kWidth);
        for (uint32_t y = 0; y < kHeight; ++y) {
            // x counts bytes, so x / 3 is the pixel and x % 3 the channel. Sums above 255 wrap:
            // pixel 250 of row 0 gives 250 + 80 = 330 in its third channel, stored as 74.
            for (uint32_t x = 0; x < 3 * kWidth; ++x) row[x] = static_cast<char>((x / 3 + y) % 251 + (x % 3) * 40);
            page.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
    }
    std::string cjpeg = "cjpeg -quality 85 " + (g_folder / "page.ppm").string() + " > " + (g_folder / "page.jpg").string();
    // Leaves before any child is started, so there is none to stop on this path.
    if (std::system(cjpeg.c_str()) != 0) {
        std::fprintf(stderr, "default_platform_bench: cjpeg (libjpeg-turbo-progs) is needed\n");
        return 1;
    }
    pid_t raw = spawnFake(kRawAddress, g_folder / "page.ppm"), jpeg = spawnFake(kJpegAddress, g_folder / "page.jpg");
    RatioReporter reporter("Default platform against the plain paths",
                           {{"RawPage_Ours/iterations:3/manual_time", "RawPage_PlainReceive/iterations:3/real_time", "<= 1.5"},
                            {"JpegPage_Ours/iterations:3/manual_time", "JpegPage_Libjpeg/iterations:3/real_time", "<= 1.3"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A failed start is skipped, since kill with -1 would signal every process the user may
    // signal. waitpid collects the child so that no zombie remains.
    for (pid_t pid : {raw, jpeg})
        if (pid > 0) ::kill(pid, SIGTERM), ::waitpid(pid, nullptr, 0);
    return 0;
}
