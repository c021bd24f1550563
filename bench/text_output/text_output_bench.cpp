// ExtTextOutW of an A4 page of 10-point text on a 600-dpi printer DC whose driver fetches every
// glyph's bits, against cairo showing the same glyph runs of the same FreeType face into an A1 image
// surface of the page size. Prints the time ratio (target: engine / cairo <= 1).
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fs/test_root.h"
#include "gdi/gdi.h"
#include "gdi/printer_seam.h"

namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr int kPageW = 4961, kPageH = 7016;   // A4 at 600 dpi
constexpr int kEm = 83;                        // 10 points at 600 dpi
constexpr int kLeft = 300, kTop = 400, kLineHeight = 100, kLines = 64;

// The page's lines: words from a small vocabulary, about 80 characters each (some 5,000 glyphs).
std::vector<std::u16string> pageLines()
{
    static const char16_t* words[] = {u"printer", u"page", u"band", u"toner", u"sheet", u"driver", u"queue",
                                      u"glyph", u"stream", u"paper", u"tray", u"duplex", u"colour", u"halftone"};
    std::vector<std::u16string> lines;
    unsigned seed = 1;
    for (int i = 0; i < kLines; ++i) {
        std::u16string line;
        while (line.size() < 78) {
            seed = seed * 1103515245u + 12345u;
            line += (line.empty() ? u"" : u" ");
            line += words[(seed >> 16) % 14];
        }
        lines.push_back(line);
    }
    return lines;
}

size_t glyphCount()
{
    size_t n = 0;
    for (auto& l : pageLines())
        n += l.size();
    return n;
}

void BM_EngineExtTextOutPage(benchmark::State& state)
{
    // The driver is loaded by its Windows name from a sandbox root of the benchmark's own.
    ps::fs::ScopedTestRoot root;
    auto folder = ps::fs::toHostPath(u"C:\\drivers");
    std::filesystem::create_directories(*folder);
    std::filesystem::copy_file(GLYPHDRV_FILE, *folder / std::filesystem::path(GLYPHDRV_FILE).filename());
    ps::gdi::PrinterBinding b{u"C:\\drivers\\GLYPHdrv.dll", {}, u"bench", nullptr};
    HDC dc = ps::gdi::createPrinterDc(b, nullptr);
    if (!dc) {
        state.SkipWithError("the benchmark driver did not load");
        return;
    }
    DOCINFOW di{sizeof(DOCINFOW), u"bench", nullptr, nullptr, 0};
    StartDocW(dc, &di);
    StartPage(dc);
    LOGFONTW lf{};
    lf.lfHeight = -kEm;
    std::memcpy(lf.lfFaceName, u"Liberation Sans", 15 * sizeof(char16_t));
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE);
    auto lines = pageLines();
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i)
            ExtTextOutW(dc, kLeft, kTop + i * kLineHeight, 0, nullptr, lines[i].data(),
                        static_cast<UINT>(lines[i].size()), nullptr);
    }
    state.counters["glyphs"] = static_cast<double>(glyphCount());
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    DeleteObject(font);
}
BENCHMARK(BM_EngineExtTextOutPage)->Unit(benchmark::kMillisecond);

void BM_CairoShowGlyphsPage(benchmark::State& state)
{
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, kFace, 0, &face) != 0) {
        state.SkipWithError("no Liberation Sans");
        return;
    }
    FT_Set_Char_Size(face, kEm * 64, kEm * 64, 72, 72);
    // The same runs: the face's glyphs at hinted advances, one run per line.
    std::vector<std::vector<cairo_glyph_t>> runs;
    for (int i = 0; auto& line : pageLines()) {
        std::vector<cairo_glyph_t> run;
        double x = kLeft;
        for (char16_t ch : line) {
            unsigned g = FT_Get_Char_Index(face, ch);
            run.push_back(cairo_glyph_t{g, x, static_cast<double>(kTop + i * kLineHeight)});
            FT_Load_Glyph(face, g, FT_LOAD_TARGET_MONO);
            x += face->glyph->advance.x / 64.0;
        }
        runs.push_back(std::move(run));
        ++i;
    }
    cairo_font_face_t* cface = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A1, kPageW, kPageH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, cface);
    cairo_set_font_size(cr, kEm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    for (auto _ : state) {
        for (auto& run : runs)
            cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
        cairo_surface_flush(surface);
    }
    state.counters["glyphs"] = static_cast<double>(glyphCount());
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(cface);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_CairoShowGlyphsPage)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per page so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                perPage[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perPage;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double engine = reporter.perPage["BM_EngineExtTextOutPage"], cairo = reporter.perPage["BM_CairoShowGlyphsPage"];
    if (engine > 0 && cairo > 0)
        std::printf("ExtTextOutW page / cairo glyph runs page: %.2f (target <= 1.00), %zu glyphs per page\n",
                    engine / cairo, glyphCount());
    benchmark::Shutdown();
    return 0;
}
