// Two figures of an A4 600-dpi page. 1,000 random 50-vertex polygons: the driver's polygon filler feeding
// its span writer, against cairo filling the same polygons (CAIRO_ANTIALIAS_NONE) into an A8 surface of
// the page size. About 5,000 glyphs: DrvTextOut with the glyph bits already realised by the engine,
// against cairo_show_glyphs of the same FreeType face and positions into an A1 surface with warm caches.
// Prints both time ratios (target: driver / cairo <= 1.0 each).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "ddi/objects.h"
#include "display_list.h"
#include "engine_objects.h"
#include "entry_points.h"
#include "font_cache.h"
#include "dl_frame.h"
#include "pdev.h"
#include "polygon_fill.h"
#include "settings.h"

namespace {

// Times the driver's polygon filler and text output against cairo drawing the same shapes and
// glyph runs, then prints the ratio of each pair. polygons() and PageText use fixed seeds, so both
// sides of a pair get identical input. The driver cases set up a PDEV in a fixed order: defaults,
// resolution, page setup, job open, page start. Each of their iterations then ends the page and
// starts a new one with the clock stopped. main pairs the results by benchmark name.
constexpr int kPageW = 4760, kPageH = 6814;
constexpr int kPolygons = 1000, kVertices = 50;

using Polygon = std::vector<driver::PolygonVertexPoint>;

// The list is built on the first call and kept, so later calls and both polygon benchmarks get the
// same shapes.
const std::vector<Polygon>& polygons()
{
    static const std::vector<Polygon> all = [] {
        // The standard fixes the output of mt19937 for a given seed, and plain modulo avoids the
        // library distributions, whose results may differ between implementations. The same
        // polygons therefore come out on every run.
        std::mt19937 rng(11);
        std::vector<Polygon> out;
        for (int p = 0; p < kPolygons; ++p) {
            // Centres keep 300 pixels from the page edges and vertices stray at most 250 from
            // them. In x a centre lies in 300..4459 and a vertex in 50..4708. In y a vertex
            // reaches at most 6762, so every vertex is on the page and fits a SHORT.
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
            // The request holds pointers to the vertices and the clip rectangle, so both must
            // outlive the fill call. GX_PutSpanRow is handed over as the function that receives
            // the spans.
            const driver::PolygonFillRequest rq{pdev.get(), static_cast<DWORD>(p.size()), p.data(), &clip,
                                                driver::WindingRule, driver::GX_PutSpanRow};
            driver::IPolygonFill(rq);
        }
        // Closing the page and opening the next is kept off the clock, so the figure covers the
        // filling and each iteration draws on a newly started page.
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
    // Matches the WindingRule given to the driver. Fifty random vertices cross themselves many
    // times, and the even-odd rule would leave holes and fill a different area.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (auto _ : state) {
        for (const Polygon& p : polygons()) {
            cairo_move_to(cr, p[0].x, p[0].y);
            for (size_t i = 1; i < p.size(); ++i)
                cairo_line_to(cr, p[i].x, p[i].y);
            cairo_close_path(cr);
            // cairo_fill clears the current path, so the next polygon starts from an empty one
            // instead of adding to all those before it.
            cairo_fill(cr);
        }
        // Completes any pending drawing inside the timed region.
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// ---- Text

constexpr int kEm = 83, kLeft = 300, kTop = 400, kLineHeight = 100, kLines = 64;

std::shared_ptr<ps::gdi::RealizedFont> face()
{
    static const std::shared_ptr<ps::gdi::RealizedFont> font = [] {
        LOGFONTW lf{};
        // A negative height asks for the em size rather than the cell height. Ten points at 600
        // dpi are 10 * 600 / 72 = 83.3 pixels, taken as 83.
        lf.lfHeight = -kEm;
        const std::u16string name = u"Liberation Sans";
        // copy() writes no terminator; the zero-initialised LOGFONTW supplies it.
        name.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), name.size());
        return ps::gdi::realizeFont(lf, 1.0, 1.0, 600);
    }();
    return font;
}

// The page's lines as the engine hands them to the driver: glyph positions with their bits realised.
struct PageText {
    std::vector<ps::gdi::EngString> lines;
    ps::gdi::EngFont font;
    size_t glyphs = 0;
    PageText()
    {
        static const char16_t* words[] = {u"printer", u"page", u"band", u"toner", u"sheet", u"driver", u"queue",
                                          u"glyph", u"stream", u"paper", u"tray", u"duplex", u"colour", u"halftone"};
        font.font = face();
        font.fo.iUniq = font.font->uniq();
        unsigned seed = 1;
        lines.resize(kLines);
        for (int i = 0; i < kLines; ++i) {
            ps::gdi::EngString& s = lines[i];
            // Stops at the first length of 78 or more. The longest word has 8 letters, so a line
            // ends up with 78 to 86 characters.
            while (s.text.size() < 78) {
                // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The word
                // index comes from the upper bits because the low bits of such a generator repeat
                // quickly. From seed 1 the first step gives 1103527590, whose upper half 16838
                // leaves 10 modulo 14, so the first word is "tray".
                seed = seed * 1103515245u + 12345u;
                s.text += (s.text.empty() ? u"" : u" ");
                s.text += words[(seed >> 16) % 14];
            }
            LONG pen = kLeft;
            // The last baseline is 400 + 63 * 100 = 6700, still above the page bottom at 6814.
            const LONG y = kTop + i * kLineHeight;
            for (char16_t ch : s.text) {
                const UINT g = font.font->glyphIndex(ch);
                s.glyphs.push_back(GLYPHPOS{g, nullptr, POINTL{pen, y}});
                // Advances are in 1/64 pixel, and adding 32 before the shift rounds to the nearest
                // whole pixel: 2975 gives 46 and 2976 gives 47.
                pen += (font.font->glyph(g).advanceX + 32) >> 6;
            }
            s.so.cGlyphs = static_cast<ULONG>(s.glyphs.size());
            // Taken only after the last push_back, since growth can move the array. Changing a
            // line's glyphs or text later could leave the pointers in its string object stale.
            s.so.pgp = s.glyphs.data();
            s.so.pwszOrg = reinterpret_cast<LPWSTR>(s.text.data());
            s.so.rclBkGround = {kLeft, y - font.font->ascent, pen, y + font.font->descent};
            glyphs += s.glyphs.size();
        }
    }
};

void BM_DriverText(benchmark::State& state)
{
    PageText text;
    auto pdev = std::make_unique<driver::PDEV>();
    driver::DrvDefaultSettings(&pdev->enviro, u"Bench");
    pdev->dwResX = pdev->dwResY = 600;
    driver::DrvPageSetup(pdev.get(), &pdev->enviro);
    pdev->dwGuardHead = pdev->dwGuardTail = driver::kPdevGuard;
    driver::DLCMF_OpenJob(pdev.get());
    driver::DLCMF_LogicalPageStart(pdev.get());
    // Only the PDEV handle and the surface type are filled in. A device surface has no bitmap
    // behind it, so the rest stays zero.
    SURFOBJ device{};
    device.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
    device.iType = STYPE_DEVICE;
    ps::gdi::EngBrush black;
    ps::gdi::makeSolidBrush(black, 0);
    POINTL org{0, 0};
    for (auto _ : state) {
        // The null arguments mean no clip, no extra rectangles and no opaque background, which
        // leaves just the glyphs to draw.
        for (auto& line : text.lines)
            driver::TextOut(&device, &line.so, &text.font.fo, nullptr, nullptr, nullptr, &black.bo, nullptr, &org, 0x0B0D);
        state.PauseTiming();
        driver::DLCMF_LogicalPageEnd(pdev.get(), 0);
        driver::DLCMF_LogicalPageStart(pdev.get());
        state.ResumeTiming();
    }
    state.counters["glyphs"] = static_cast<double>(text.glyphs);
    driver::DLCMF_CloseJob(pdev.get(), 0);
}

void BM_CairoText(benchmark::State& state)
{
    PageText text;
    std::vector<std::vector<cairo_glyph_t>> runs;
    for (const auto& line : text.lines) {
        std::vector<cairo_glyph_t> run;
        // Both sides place a glyph by its baseline origin in whole pixels, so index and position
        // carry over unchanged.
        for (const GLYPHPOS& g : line.glyphs)
            run.push_back(cairo_glyph_t{g.hg, static_cast<double>(g.ptl.x), static_cast<double>(g.ptl.y)});
        runs.push_back(std::move(run));
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A1, kPageW, kPageH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, face()->cairoFace());
    cairo_set_font_size(cr, kEm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    for (const auto& run : runs)    // warm the glyph cache
        cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
    for (auto _ : state) {
        for (const auto& run : runs)
            cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
        cairo_surface_flush(surface);
    }
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// UseRealTime compares wall-clock time and appends "/real_time" to the benchmark names. The pairs
// given to the reporter in main spell that suffix out and must change along with it.
BENCHMARK(BM_DriverPolygons)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CairoPolygons)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DriverText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CairoText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("time ratios driver / cairo", {{"BM_DriverPolygons/real_time", "BM_CairoPolygons/real_time", "<= 1.0"},
                                                {"BM_DriverText/real_time", "BM_CairoText/real_time", "<= 1.0"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
