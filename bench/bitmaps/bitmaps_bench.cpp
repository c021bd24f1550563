// A 24-bit A4 image at 600 dpi (4772 x 6828) recorded through GX_PutBitmap on a page turned a quarter
// turn, against pixman turning the same image into a 24-bit buffer; and recorded upright, against a
// memcpy of its bytes. Prints both time ratios (targets: turned / pixman <= 1.0, upright / memcpy <= 1.5).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bitmap_recorder.h"
#include "dl_frame.h"
#include "pdev.h"
#include "settings.h"

namespace {

// Compares the cost of recording one large bitmap with two plain library routines that move the
// same pixels. The recording benchmarks share record(), which opens a job on a Page, calls
// GX_PutBitmap once per iteration and changes to a fresh page while the clock is stopped. The
// pixman and memcpy benchmarks work on ordinary buffers filled from the same image(). The rates
// are paired by benchmark name in main, so a change to a registration must be carried into the
// names there.
constexpr int kW = 4772, kH = 6828;
// 4772 * 3 = 14316 is a multiple of 4, so the rows need no padding and the same stride meets
// pixman's rule for row lengths.
constexpr int kStride = kW * 3;

// Built on the first call and kept until exit. The benchmarks call it before their loops, so
// filling it is not timed.
const std::vector<uint8_t>& image()
{
    static const std::vector<uint8_t> bits = [] {
        std::vector<uint8_t> b(static_cast<size_t>(kStride) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kStride; ++x)
                b[static_cast<size_t>(y) * kStride + x] = static_cast<uint8_t>(x * 7 + y * 13);
        return b;
    }();
    return bits;
}

struct Page {
    std::unique_ptr<driver::PDEV> pdev = std::make_unique<driver::PDEV>();
    explicit Page(BYTE turn)
    {
        // The resolution is set before DrvPageSetup, and the turn and origin only after the page
        // has started; next() keeps to the same order for later pages.
        driver::DrvDefaultSettings(&pdev->enviro, u"Bench");
        pdev->dwResX = pdev->dwResY = 600;
        driver::DrvPageSetup(pdev.get(), &pdev->enviro);
        driver::DLCMF_OpenJob(pdev.get());
        driver::DLCMF_LogicalPageStart(pdev.get());
        pdev->bAxesSwapped = turn;
        pdev->lPageOrgX = 0;
        pdev->lPageOrgY = turn ? kW : 0;
    }
    ~Page() { driver::DLCMF_CloseJob(pdev.get(), 0); }
    void next()
    {
        // Read before the page ends, because it is written back once the new page has started.
        const BYTE turn = pdev->bAxesSwapped;
        driver::DLCMF_LogicalPageEnd(pdev.get(), 0);
        driver::DLCMF_LogicalPageStart(pdev.get());
        pdev->bAxesSwapped = turn;
        pdev->lPageOrgY = turn ? kW : 0;
    }
};

void record(benchmark::State& state, BYTE turn)
{
    Page page(turn);
    const driver::GX_SRCBITMAP src{kW, kH, kStride, 3, 24, image().data()};
    const driver::GX_SRCCOLORS colours{};
    for (auto _ : state) {
        driver::GX_PutBitmap(*page.pdev, 0, 0, src, 0, 0, kW, kH, 0xCC0000, nullptr, colours, 5, nullptr);
        // Each iteration records on its own page, and ending and starting pages stays out of the
        // measured time.
        state.PauseTiming();
        page.next();
        state.ResumeTiming();
    }
}

void BM_RecordTurned(benchmark::State& state) { record(state, 1); }
void BM_RecordUpright(benchmark::State& state) { record(state, 0); }

void BM_PixmanTurn(benchmark::State& state)
{
    std::vector<uint8_t> in = image();
    std::vector<uint8_t> out(static_cast<size_t>(kH) * 3 * kW + 64);
    const int outStride = (kH * 3 + 3) & ~3;
    out.resize(static_cast<size_t>(outStride) * kW);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(in.data()),
                                                   kStride);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_r8g8b8, kH, kW, reinterpret_cast<uint32_t*>(out.data()), outStride);
    // Destination (x, y) takes source (kW - 1 - y, x): a quarter turn anticlockwise.
    pixman_transform_t t;
    // Pixman maps destination to source: the rotation gives (-y, x) and the shift by kW gives (kW
    // - y, x). At pixel centres, destination (0, 0) reads source column 4771, row 0.
    pixman_transform_init_rotate(&t, 0, pixman_int_to_fixed(1));
    pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(kW), 0);
    pixman_image_set_transform(src, &t);
    for (auto _ : state) {
        // The size is the destination's, so height and width change places.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kH, kW);
        benchmark::DoNotOptimize(out.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> out(image().size());
    for (auto _ : state) {
        std::memcpy(out.data(), image().data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_RecordTurned)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixmanTurn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordUpright)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("time ratios", {{"BM_RecordTurned/real_time", "BM_PixmanTurn/real_time", "<= 1.0"},
                                                {"BM_RecordUpright/real_time", "BM_Memcpy/real_time", "<= 1.5"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
