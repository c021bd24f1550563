// The animated picture splits a GIF once at load and decodes each frame once, so that playing only
// draws. In one run: CPictureEx::Load from memory of a 100-frame 400 × 300 GIF with mixed disposals,
// generated from a fixed seed, against giflib's DGifSlurp decoding the same bytes.
#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "fs/test_root.h"
#include "gif_writer.h"
#include "memory/global_memory.h"
#include "uicontrols/picture_ex.h"
#include "ui/window.h"

namespace {

constexpr int kWidth = 400, kHeight = 300, kFrames = 100;

// Frames of every size up to the whole screen, at every place, each with a local table of 256 colours
// and noisy pixels, so that the LZW data is as large as real pictures make it. Disposals 0 to 3 mixed.
const std::vector<uint8_t>& animation()
{
    static const std::vector<uint8_t> bytes = [] {
        std::mt19937 random(20240601);
        auto below = [&](uint32_t n) { return static_cast<int>(random() % n); };
        std::vector<testgif::FrameSpec> frames;
        for (int i = 0; i < kFrames; ++i) {
            testgif::FrameSpec f;
            f.width = i % 10 == 0 ? kWidth : 40 + below(kWidth - 40);
            f.height = i % 10 == 0 ? kHeight : 30 + below(kHeight - 30);
            f.left = below(kWidth - f.width + 1);
            f.top = below(kHeight - f.height + 1);
            for (int c = 0; c < 256; ++c)
                f.palette.push_back(random() & 0xFFFFFF);
            f.indices.resize(static_cast<size_t>(f.width) * f.height);
            // Runs of one colour between single pixels: photographs and drawings sit between noise and flat.
            uint8_t colour = 0;
            for (uint8_t& p : f.indices) {
                if (below(4) == 0)
                    colour = static_cast<uint8_t>(random());
                p = colour;
            }
            f.delay = 5;
            f.disposal = below(4);
            frames.push_back(std::move(f));
        }
        return testgif::write(kWidth, kHeight, {0x000000, 0xFFFFFF}, frames);
    }();
    return bytes;
}

int readMemory(GifFileType* gif, GifByteType* out, int count)
{
    auto* at = static_cast<std::pair<const uint8_t*, size_t>*>(gif->UserData);
    size_t n = std::min(static_cast<size_t>(count), at->second);
    std::memcpy(out, at->first, n);
    at->first += n;
    at->second -= n;
    return static_cast<int>(n);
}

void Load_PictureEx(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = animation();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    HWND host = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    CPictureEx picture;
    picture.SubclassWindow(
        CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, host, nullptr, nullptr, nullptr));
    for (auto _ : state) {
        if (!picture.Load(block, static_cast<DWORD>(bytes.size())) || picture.Frames().size() != kFrames)
            state.SkipWithError("the animation did not load whole");
    }
    picture.UnLoad();
    picture.DestroyWindow();
    DestroyWindow(host);
    GlobalFree(block);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void Load_DGifSlurp(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = animation();
    for (auto _ : state) {
        std::pair<const uint8_t*, size_t> at{bytes.data(), bytes.size()};
        int error = 0;
        GifFileType* gif = DGifOpen(&at, &readMemory, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount != kFrames)
            state.SkipWithError("giflib did not decode the animation");
        benchmark::DoNotOptimize(gif);
        DGifCloseFile(gif, &error);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(Load_PictureEx)->Unit(benchmark::kMillisecond);
BENCHMARK(Load_DGifSlurp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    ps::fs::ScopedTestRoot root;
    benchmark::Initialize(&argc, argv);
    std::printf("GIF: %d frames of up to %d x %d, %zu bytes\n", kFrames, kWidth, kHeight, animation().size());
    RatioReporter reporter("CPictureEx::Load against DGifSlurp on the same bytes (time ratio, ours / giflib)",
                           {{"Load_PictureEx", "Load_DGifSlurp", "<= 2"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
