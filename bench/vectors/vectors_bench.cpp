// 1,000 random 50-vertex polygons on an A4 600-dpi page: the driver's polygon filler feeding its span
// writer, against cairo filling the same polygons (CAIRO_ANTIALIAS_NONE) into an A8 surface of the page
// size. Prints the time ratio (target: driver / cairo <= 1.0).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display_list.h"
#include "dl_frame.h"
#include "pdev.h"
#include "polygon_fill.h"
#include "settings.h"

namespace {

constexpr int kPageW = 4760, kPageH = 6814;
constexpr int kPolygons = 1000, kVertices = 50;

using Polygon = std::vector<driver::PolygonVertexPoint>;

const std::vector<Polygon>& polygons()
{
    static const std::vector<Polygon> all = [] {
        std::mt19937 rng(11);
        std::vector<Polygon> out;
        for (int p = 0; p < kPolygons; ++p) {
            const int cx = 300 + static_cast<int>(rng() % (kPageW - 600)), cy = 300 + static_cast<int>(rng() % (kPageH - 600));
            Polygon poly;
            for (int v = 0; v < kVertices; ++v)
                poly.push_back({static_cast<SHORT>(cx - 250 + static_cast<int>(rng() % 500)),
                                static_cast<SHORT>(cy - 250 + static_cast<int>(rng() % 500))});
            out.push_back(std::move(poly));
        }
        return out;
    }();
    return all;
}

void BM_DriverPolygons(benchmark::State& state)
{
    auto pdev = std::make_unique<driver::PDEV>();
    driver::DrvDefaultSettings(&pdev->enviro, u"Bench");
    pdev->dwResX = pdev->dwResY = 600;
    driver::DrvPageSetup(pdev.get(), &pdev->enviro);
    driver::DLCMF_OpenJob(pdev.get());
    driver::DLCMF_LogicalPageStart(pdev.get());
    const RECTL clip{0, 0, pdev->lSurfWidth, pdev->lSurfHeight};
    for (auto _ : state) {
        for (const Polygon& p : polygons()) {
            const driver::PolygonFillRequest rq{pdev.get(), static_cast<DWORD>(p.size()), p.data(), &clip,
                                                driver::WindingRule, driver::GX_PutSpanRow};
            driver::IPolygonFill(rq);
        }
        state.PauseTiming();
        driver::DLCMF_LogicalPageEnd(pdev.get(), 0);
        driver::DLCMF_LogicalPageStart(pdev.get());
        state.ResumeTiming();
    }
    driver::DLCMF_CloseJob(pdev.get(), 0);
}

void BM_CairoPolygons(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kPageW, kPageH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (auto _ : state) {
        for (const Polygon& p : polygons()) {
            cairo_move_to(cr, p[0].x, p[0].y);
            for (size_t i = 1; i < p.size(); ++i)
                cairo_line_to(cr, p[i].x, p[i].y);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

BENCHMARK(BM_DriverPolygons)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CairoPolygons)->Unit(benchmark::kMillisecond)->UseRealTime();

class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double a = times_["BM_DriverPolygons/real_time"], b = times_["BM_CairoPolygons/real_time"];
        std::printf("polygons, driver / cairo: %.2f (target <= 1.0)\n", b > 0 ? a / b : 0.0);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
