// Recording an A4 page of 200,000 mixed primitives (single pixels, span rows, rectangles of 1 to 400
// pixels) through the display-list writers, against filling the same primitives with cairo into an
// 8-bit mask of the page size without antialiasing; and the cost of an empty page. Prints the ratio.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "display_list.h"
#include "dl_context.h"
#include "dl_frame.h"
#include "pdev.h"
#include "pipeline.h"
#include "settings.h"

namespace {

using namespace driver;

// Times the recording of one fixed list of primitives into the display list and the filling of the
// same list with cairo. primitives() builds the list once, record() replays it through the GX
// writers, and BM_CairoFill turns the same entries into rectangles. Each recording benchmark opens
// a job, runs pages through start and end, and closes the job after its loop. Reporter copies the
// times into three globals, from which main prints the ratio after the runs.
enum class Kind { Pixel, Spans, Rectangle };

struct Primitive {
    Kind kind;
    int x, y, w, h;     // spans: x the first left edge, w the span width, h the spans in the row
    DWORD color;
};

constexpr int kPageWidth = 4772, kPageHeight = 6828, kPrimitives = 200000;

// Strokes of neighbouring pixels, rows of polygon fills on successive lines, and rectangles, in
// colour runs as drawing code produces them.
const std::vector<Primitive>& primitives()
{
    // The fixed seed makes the list repeatable, and the static keeps one copy for both sides of
    // the comparison.
    static const std::vector<Primitive> all = [] {
        std::vector<Primitive> out;
        std::mt19937 random(11);
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        DWORD color = 0;
        while (out.size() < kPrimitives) {
            // One colour serves a whole group, giving runs of 40 pixels, 30 span rows or 10
            // rectangles.
            color = static_cast<DWORD>(uniform(0, 0xFFFFFF));
            // The margin of 500 keeps shapes on the page: a rectangle may start 100 further in and
            // be 400 wide, so the largest right edge is 4272 + 500 = 4772.
            const int x = uniform(0, kPageWidth - 500), y = uniform(0, kPageHeight - 500);
            switch (uniform(0, 2)) {
            case 0:
                // A shallow stroke that drops one line every three pixels, 13 lines by its last
                // pixel.
                for (int i = 0; i < 40; ++i)
                    out.push_back({Kind::Pixel, x + i, y + i / 3, 1, 1, color});
                break;
            case 1:
                // Successive lines whose left edge moves one pixel right every two rows. The spans
                // of a row start 100 apart and are at most 60 wide, so they never touch.
                for (int i = 0; i < 30; ++i)
                    out.push_back({Kind::Spans, x + i / 2, y + i, uniform(1, 60), uniform(1, 3), color});
                break;
            default:
                // Values inside braces are evaluated from left to right, which fixes the order of
                // the random draws.
                for (int i = 0; i < 10; ++i)
                    out.push_back({Kind::Rectangle, x + uniform(0, 100), y + uniform(0, 100), uniform(1, 400),
                                   uniform(1, 400), color});
            }
        }
        // Groups are added whole and may overshoot, so the list is cut back to exactly 200,000.
        out.resize(kPrimitives);
        return out;
    }();
    return all;
}

std::unique_ptr<PDEV> openJob()
{
    auto pdev = std::make_unique<PDEV>();
    DrvDefaultSettings(&pdev->enviro, u"Bench");
    pdev->dwResX = pdev->dwResY = 600;
    DrvPageSetup(pdev.get(), &pdev->enviro);
    // A null result tells the benchmarks that the job did not open, and they then skip.
    if (DLCMF_OpenJob(pdev.get()) != 1)
        return nullptr;
    return pdev;
}

void closeJob(PDEV* pdev)
{
    // Releases the display list directly and clears the pointer, so the PDEV does not keep the
    // address of a released context.
    DLCMF_ReleaseContext(pdev->pDisplayList);
    pdev->pDisplayList = nullptr;
}

void record(PDEV* pdev)
{
    const BYTE copyPen[4] = {13, 0, 2, 0};
    // Room for the leading entry with the line number and the three spans a row can have.
    SpanRow row[4];
    for (const Primitive& p : primitives()) {
        switch (p.kind) {
        case Kind::Pixel:
            GX_PutPixel(pdev, p.x, p.y, p.color, copyPen);
            break;
        case Kind::Spans: {
            // The span request has no colour or mix of its own, so they are set in the PDEV first,
            // with the same 13 and 2 that copyPen holds.
            pdev->Drawing.dwCurColor = p.color;
            pdev->Drawing.CurMix[0] = 13;
            pdev->Drawing.CurMix[2] = 2;
            // The first entry carries the line in its second member; the later ones hold left and
            // right edges. Page coordinates stay below 6828 and so fit a SHORT.
            row[0] = SpanRow{0, static_cast<SHORT>(p.y)};
            for (int i = 0; i < p.h; ++i)
                row[i + 1] = SpanRow{static_cast<SHORT>(p.x + 100 * i), static_cast<SHORT>(p.x + 100 * i + p.w)};
            // The count includes the leading entry, so three spans are passed as 4.
            SpanRequest request{pdev, 0, static_cast<DWORD>(p.h + 1), row, nullptr};
            GX_PutSpanRow(&request);
            break;
        }
        case Kind::Rectangle:
            GX_PutRectangle(pdev, p.color, copyPen, p.x, p.y, p.w, p.h);
            break;
        }
    }
    // Both flushes belong to the recording and are timed with it.
    FlushScanline(pdev);
    GX_FlushPixels(pdev);
}

// Mean seconds per iteration, filled in by Reporter. Zero means that the benchmark did not run.
double g_record = 0, g_cairo = 0, g_empty = 0;

void BM_RecordPage(benchmark::State& state)
{
    auto pdev = openJob();
    if (!pdev) {
        state.SkipWithError("no display list");
        return;
    }
    // Builds the list before the clock starts.
    primitives();
    for (auto _ : state) {
        DLCMF_LogicalPageStart(pdev.get());
        record(pdev.get());
        DLCMF_EndPage(pdev.get(), 0);
        // Cleared by hand before the next iteration starts a page on the same PDEV.
        pdev->bPageOpen = 0;
    }
    closeJob(pdev.get());
}

void BM_CairoFill(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kPageWidth, kPageHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    primitives();
    for (auto _ : state) {
        for (const Primitive& p : primitives()) {
            // The low colour byte becomes the alpha, from 1/256 for 0 up to 1 for 255, so no fill
            // is wholly transparent.
            cairo_set_source_rgba(cr, 0, 0, 0, ((p.color & 0xFF) + 1) / 256.0);
            switch (p.kind) {
            case Kind::Pixel: cairo_rectangle(cr, p.x, p.y, 1, 1); break;
            case Kind::Spans:
                // The spans of a row go into one path and are painted by the single cairo_fill
                // below, which also empties the path for the next primitive.
                for (int i = 0; i < p.h; ++i)
                    cairo_rectangle(cr, p.x + 100 * i, p.y, p.w, 1);
                break;
            case Kind::Rectangle: cairo_rectangle(cr, p.x, p.y, p.w, p.h); break;
            }
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_EmptyPage(benchmark::State& state)
{
    auto pdev = openJob();
    if (!pdev) {
        state.SkipWithError("no display list");
        return;
    }
    for (auto _ : state) {
        DLCMF_LogicalPageStart(pdev.get());
        DLCMF_EndPage(pdev.get(), 0);
        pdev->bPageOpen = 0;
    }
    closeJob(pdev.get());
}

// These are registered without a clock option, so the names have no suffix and Reporter can
// compare them as they stand.
BENCHMARK(BM_RecordPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyPage)->Unit(benchmark::kMicrosecond);

// Keeps the mean time per iteration of each run for the ratio printed at the end.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // The time arrives in the run's own unit, and dividing by the multiplier gives
            // seconds: 250 ms / 1000 = 0.25. With repetitions, the last one is kept.
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.benchmark_name();
            if (name == "BM_RecordPage")
                g_record = seconds;
            else if (name == "BM_CairoFill")
                g_cairo = seconds;
            else if (name == "BM_EmptyPage")
                g_empty = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// The sheets are never handed on here: until the job pipeline is linked in, these stand in for it.
namespace driver {
// Weak definitions give way to ordinary ones at link time. Until then each reports success and
// does nothing.
__attribute__((weak)) BOOL PM_AddAPage(PDEV*, HANDLE, const PageHandOff&) { return TRUE; }
__attribute__((weak)) BOOL PM_SendBlankPage(PDEV*) { return TRUE; }
__attribute__((weak)) BOOL PM_CloseJob(PDEV*, HANDLE) { return TRUE; }
}  // namespace driver

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Cairo's time stays 0 when a filter leaves that benchmark out, and then there is nothing to
    // divide by.
    if (g_cairo > 0)
        std::printf("recording / cairo: %.3f (target at most 0.5); empty page %.3f ms (target under 1 ms)\n",
                    g_record / g_cairo, g_empty * 1000);
    benchmark::Shutdown();
    return 0;
}
