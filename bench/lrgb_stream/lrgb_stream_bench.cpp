// L_RGB pages arrive as many small payloads that the reader joins and searches for block tokens. In one
// run: a 600-dpi A4 colour page (4,960 × 7,016, 104 MB) framed in blocks of 64 KiB, read from memory
// through GetImageData_L_RGB in payloads of 4,096 bytes and of 1 MiB, each against reading the same
// payloads and copying them into a file pool as they come.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "data_pool_file.h"
#include "fs/test_root.h"
#include "platform_l/scanner_l.h"
#include "scanlink/platform_l_rgb_wire.h"
#include "stream.h"

namespace {

namespace wire = scanlink::wire_l_rgb;

// Builds a synthetic page as wire messages, then times two readers over it. deviceBytes makes a
// recording, bytesFor keeps one for each payload size, and a new ReplayStream plays it from the
// start in each iteration. Stream_Ours hands the replay to a CTScanner_L, while Stream_PlainCopy
// walks the messages itself and puts their payloads into a CDataPoolFile. Both fetch the recording
// before the timed loop, so building it isn't measured.
constexpr int kWidth = 4960, kHeight = 7016, kRes = 600;
constexpr size_t kPageBytes = size_t(kWidth) * kHeight * 3;
constexpr size_t kBlock = 64 * 1024;

// The device's messages of one job: the image stream cut into payloads, each behind its header.
std::vector<uint8_t> deviceBytes(size_t payload)
{
    std::vector<uint8_t> pixels(kPageBytes);
    // The shift adds one more every 4,096 bytes, so neighbouring 4 KiB stretches differ: index 0
    // gives 1 and index 4,096 gives 2.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + (i >> 12) + 1);
    const std::string head = "X " + std::to_string(kRes) + " Y " + std::to_string(kRes) + "\n" + std::to_string(kWidth) + " " +
                             std::to_string(kHeight) + "\n255\n";
    // Two zero bytes stand before the first block token. Each 18-byte token then moves the next
    // one along within the 4,096-byte payloads: that of block 453, counted from 0, starts at
    // offset 4,086 and is split 10 bytes to 8 between two payloads.
    std::string stream(2, '\0');
    stream.reserve(kPageBytes + kPageBytes / kBlock * 32 + 64);
    for (size_t at = 0; at < pixels.size(); at += kBlock) {
        const size_t n = std::min(kBlock, pixels.size() - at);
        // The first block's count covers the text head too: 65,536 + 26 = 65,562. The last of the
        // 1,593 blocks is short, with 64,768 bytes.
        stream += at == 0 ? "BLOCK=" + std::to_string(n + head.size()) + " BYTES\n" + head : "BLOCK=" + std::to_string(n) + " BYTES\n";
        stream.append(reinterpret_cast<const char*>(pixels.data() + at), n);
    }
    std::vector<uint8_t> out;
    out.reserve(stream.size() + stream.size() / payload * wire::kHeaderSize + 64);
    uint8_t header[wire::kHeaderSize];
    for (size_t at = 0; at < stream.size(); at += payload) {
        const size_t n = std::min(payload, stream.size() - at);
        wire::putHeader(header, wire::kMsgImageData, static_cast<uint32_t>(n), 0);
        out.insert(out.end(), header, header + sizeof header);
        out.insert(out.end(), stream.begin() + static_cast<ptrdiff_t>(at), stream.begin() + static_cast<ptrdiff_t>(at + n));
    }
    // Stream_PlainCopy stops on the zero length of this closing message.
    wire::putHeader(header, wire::kMsgImageData, 0, wire::kStreamEnd);
    out.insert(out.end(), header, header + sizeof header);
    return out;
}

const std::vector<uint8_t>& bytesFor(size_t payload)
{
    // The first call builds both recordings, and they live until the program ends, so the
    // reference a ReplayStream keeps stays valid. A size other than 4,096 gets the 1 MiB
    // recording, so a new Arg needs its own entry here.
    static std::vector<uint8_t> small = deviceBytes(4096), large = deviceBytes(1 << 20);
    return payload == 4096 ? small : large;
}

// The device as a transport: reads are served from the recorded bytes in order.
class ReplayStream : public ITStream {
public:
    explicit ReplayStream(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    int32_t Open(const char*) override { return 0; }
    int32_t Close() override { return 0; }
    int32_t SetTimeout(int32_t) override { return 0; }
    int32_t Write(const void*, int32_t len, int32_t* actual) override
    {
        *actual = len;
        return 0;
    }
    int32_t Read(void* buf, int32_t len, int32_t* actual) override
    {
        // A negative length counts as 0, and the rest of the recording caps the read, so at_ can't
        // pass the end and the subtraction can't wrap.
        const size_t n = std::min(size_t(std::max(len, 0)), bytes_.size() - at_);
        std::memcpy(buf, bytes_.data() + at_, n);
        at_ += n;
        *actual = static_cast<int32_t>(n);
        return n > 0 ? 0 : 14;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

void Stream_Ours(benchmark::State& state)
{
    const auto& bytes = bytesFor(size_t(state.range(0)));
    for (auto _ : state) {
        CTScanner_L scanner;
        scanner.m_stream = std::make_unique<ReplayStream>(bytes);
        // The page size is scaled from 600 to 1,200 dots per inch: 4,960 becomes 9,920 and 7,016
        // becomes 14,032.
        scanner.SetScanParameter(kRes, kRes, 2, 0, 0, kWidth * 1200 / kRes, kHeight * 1200 / kRes, 0, 0);
        if (scanner.GetImageData_L_RGB() != 2) state.SkipWithError("the stream did not end clean");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPageBytes));
}

void Stream_PlainCopy(benchmark::State& state)
{
    const auto& bytes = bytesFor(size_t(state.range(0)));
    for (auto _ : state) {
        ReplayStream stream(bytes);
        CDataPoolFile pool;
        pool.SetDataSize(static_cast<uint32_t>(kPageBytes));
        pool.ResetPool();
        std::vector<uint8_t> payload;
        for (;;) {
            uint8_t header[wire::kHeaderSize];
            int32_t got = 0;
            if (stream.Read(header, sizeof header, &got) != 0) break;
            const uint32_t length = ps::le32(header + wire::kHeaderLength);
            if (length == 0) break;
            payload.resize(length);
            stream.Read(payload.data(), static_cast<int32_t>(length), &got);
            uint32_t put = 0;
            pool.Put(payload.data(), length, &put);
        }
        pool.EndData();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPageBytes));
}

// Arg, Iterations and UseRealTime all go into the benchmark's name, which main spells out to pair
// the results. Changing one here means changing those strings too.
BENCHMARK(Stream_Ours)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Stream_PlainCopy)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // The pool's file goes to tmpfs, as the platform's temporary folder would be on a scanning machine.
    if (std::filesystem::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
    ps::fs::ScopedTestRoot root;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("L_RGB stream reader against a plain copy into the pool (time ratio, ours / peer)",
                           {{"Stream_Ours/4096/iterations:3/real_time", "Stream_PlainCopy/4096/iterations:3/real_time", "<= 1.5"},
                            {"Stream_Ours/1048576/iterations:3/real_time", "Stream_PlainCopy/1048576/iterations:3/real_time",
                             "<= 1.5"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
