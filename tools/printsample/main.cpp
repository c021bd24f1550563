// printsample: prints the built-in test documents on a queue, or draws the same pages on memory DCs
// and writes them as PNG files (at a preview resolution, or on the pixel grid of a printer's page), or
// as a PDF file.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "documents.h"
#include "gdi/gdi.h"
#include "gdi/png.h"
#include "jobsetup/job_options.h"
#include "jobsetup/options.h"
#include "jobsetup/queue_setup.h"
#include "pdf_pages.h"
#include "settings.h"
#include "spool/winspool.h"

namespace {

struct Options {
    std::string printer;
    std::string doc = "all";
    std::string output;          // Windows path for a FILE: queue
    std::string pngDir;
    int dpi = 150;
    bool list = false;
    std::string driver;          // with --ui: install this driver package on a FILE: queue first
    std::string ui;
    bool install = false;        // install the suite's own driver package on the queue first
    jobsetup::JobOptions job;
    int repeat = 1;
    std::string pdf;
};

constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

jobsetup::OptionParser makeParser(Options* o)
{
    jobsetup::OptionParser p("printsample");
    p.text("--printer", &o->printer, "NAME", "the queue to print on");
    p.text("--doc", &o->doc, "text|lines|shapes|images|glyphs|plain|blank|a4text|a4colour|all", "the document (all)");
    p.text("--output", &o->output, "WINPATH", "the output file of a FILE: queue");
    p.text("--driver", &o->driver, "FILE", "with --ui: install the queue NAME on FILE: with this graphics driver");
    p.text("--ui", &o->ui, "FILE", "the driver package's UI module");
    p.text("--png", &o->pngDir, "DIR", "draw the pages as PNG files instead");
    p.number("--dpi", &o->dpi, 36, 1200, "N", "resolution of the PNG pages (150)");
    p.flag("--install", &o->install, "install the suite's driver package on the queue NAME (FILE:) first");
    jobsetup::addJobOptions(p, &o->job);
    p.number("--repeat", &o->repeat, 1, 9999, "N", "print the document's pages N times in one job (1)");
    p.text("--pdf", &o->pdf, "FILE", "draw the pages into a PDF file instead");
    p.flag("--list", &o->list, "list the printers");
    return p;
}

int listPrinters()
{
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        std::fprintf(stderr, "printsample: cannot list printers (error %u)\n", GetLastError());
        return 1;
    }
    for (DWORD i = 0; i < count; ++i) {
        PRINTER_INFO_2W pi;
        std::memcpy(&pi, buffer.data() + i * sizeof pi, sizeof pi);
        std::printf("%s\t%s\t%s\n", ps::to_utf8(pi.pPrinterName).c_str(), ps::to_utf8(pi.pDriverName).c_str(),
                    ps::to_utf8(pi.pPortName).c_str());
    }
    return 0;
}

// The pages of the job: the document's pages, --repeat times.
std::vector<printsample::PageDrawer> jobPages(const Options& o, const printsample::Document& doc)
{
    std::vector<printsample::PageDrawer> pages;
    for (int r = 0; r < o.repeat; ++r)
        pages.insert(pages.end(), doc.pages.begin(), doc.pages.end());
    return pages;
}

// The settings the job prints with: the queue's own record from its UI module, with the options
// written into it. Empty with a message printed when there is none.
std::optional<XPSDEVMODE> jobSettings(const Options& o)
{
    XPSDEVMODE dm;
    if (!printsample::documentProperties(ps::to_utf16(o.printer), &dm)) {
        std::fprintf(stderr, "printsample: the queue \"%s\" gives no settings (error %u)\n", o.printer.c_str(),
                     GetLastError());
        return std::nullopt;
    }
    std::string error;
    if (!jobsetup::applyJobOptions(o.job, &dm, &error)) {
        std::fprintf(stderr, "printsample: %s\n", error.c_str());
        return std::nullopt;
    }
    return dm;
}

// The grid pages are drawn on: a preview resolution over A4, or the printer's own page.
struct PageGrid {
    int width, height, dpiX, dpiY;
    std::string (*name)(const printsample::Document&, size_t);
};

std::string previewName(const printsample::Document& doc, size_t i)
{
    return doc.name + "-" + std::to_string(i + 1) + ".png";
}

std::string pageName(const printsample::Document&, size_t i)
{
    char name[32];
    std::snprintf(name, sizeof name, "page-%03zu.png", i + 1);
    return name;
}

std::optional<PageGrid> printerGrid(const Options& o)
{
    std::optional<XPSDEVMODE> dm = jobSettings(o);
    if (!dm)
        return std::nullopt;
    const std::u16string name = ps::to_utf16(o.printer);
    HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, &dm->dmPublic);
    if (!dc) {
        std::fprintf(stderr, "printsample: cannot open printer \"%s\" (error %u)\n", o.printer.c_str(), GetLastError());
        return std::nullopt;
    }
    PageGrid grid{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, LOGPIXELSX),
                  GetDeviceCaps(dc, LOGPIXELSY), pageName};
    DeleteDC(dc);
    return grid;
}

// A monochrome job prints every colour as its grey: the page turned to luminance, as the printer's
// colour library weighs red, green and blue, so that the reference shows what the sheet will.
void toGrey(BYTE* bits, int width, int height)
{
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    for (int y = 0; y < height; ++y) {
        BYTE* p = bits + y * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            const BYTE grey = static_cast<BYTE>((28 * p[0] + 151 * p[1] + 77 * p[2]) >> 8);   // B, G, R
            p[0] = p[1] = p[2] = grey;
        }
    }
}

// Draws the pages on memory DCs of the grid's size and writes each as a PNG file.
int writePngs(const Options& o, const std::vector<printsample::PageDrawer>& pages, const printsample::Document& doc,
              const PageGrid& grid)
{
    std::filesystem::create_directories(o.pngDir);
    printsample::setPreviewDpi(grid.dpiX);
    for (size_t i = 0; i < pages.size(); ++i) {
        BITMAPINFO bi{};
        bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), grid.width, grid.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP page = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, page);
        RECT all{0, 0, grid.width, grid.height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        pages[i](dc);
        GdiFlush();
        if (o.job.mono)
            toGrey(static_cast<BYTE*>(bits), grid.width, grid.height);
        auto file = std::filesystem::path(o.pngDir) / grid.name(doc, i);
        bool ok = ps::gdi::writePng(page, file);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(page);
        if (!ok) {
            std::fprintf(stderr, "printsample: cannot write %s\n", file.c_str());
            return 1;
        }
        std::printf("%s\n", file.c_str());
    }
    return 0;
}

int print(const Options& o, const std::vector<printsample::PageDrawer>& pages, const printsample::Document& doc)
{
    // A queue of the suite's own driver takes the settings its UI module gives; another queue
    // (the recording driver's) prints with its defaults.
    std::optional<XPSDEVMODE> dm;
    if (o.install) {
        dm = jobSettings(o);
        if (!dm)
            return 1;
    }
    std::u16string name = ps::to_utf16(o.printer);
    HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, dm ? &dm->dmPublic : nullptr);
    if (!dc) {
        std::fprintf(stderr, "printsample: cannot open printer \"%s\" (error %u)\n", o.printer.c_str(), GetLastError());
        return 1;
    }
    std::u16string title = ps::to_utf16("printsample " + doc.name);
    std::u16string output = ps::to_utf16(o.output);
    DOCINFOW di{sizeof(DOCINFOW), title.c_str(), o.output.empty() ? nullptr : output.c_str(), nullptr, 0};
    // The job's time runs from its first drawing call to the finished stream.
    const auto start = std::chrono::steady_clock::now();
    int job = StartDocW(dc, &di);
    bool ok = job > 0;
    for (size_t i = 0; ok && i < pages.size(); ++i) {
        ok = StartPage(dc) > 0;
        if (ok) {
            SaveDC(dc);
            pages[i](dc);
            RestoreDC(dc, -1);
            ok = EndPage(dc) > 0;
        }
    }
    if (ok)
        ok = EndDoc(dc) > 0;
    else if (job > 0)
        AbortDoc(dc);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    DWORD error = GetLastError();
    DeleteDC(dc);
    if (!ok) {
        std::fprintf(stderr, "printsample: printing failed (error %u)\n", error);
        return 1;
    }
    std::printf("printed %zu page(s) as job %d in %.3f s\n", pages.size(), job, seconds);
    return 0;
}

// The suite's driver package on a FILE: queue, with the driver's configuration file.
bool installPackage(const Options& o)
{
    jobsetup::QueueSetup setup;
    setup.queue = ps::to_utf16(o.printer);
    setup.driverName = u"KRM7300 printsample";
    setup.driverModule = DRIVER_FILE;
    setup.uiModule = UI_FILE;
    setup.extraModules = {{RENDER_FILE, "KRM7300RDR.DLL"}, {CMS_FILE, "KRM7300CMS.dll"}};
    std::string error;
    if (!jobsetup::setUpQueue(setup, &error) ||
        !jobsetup::writeDriverConfig(o.job, std::u16string(kDriverFolder) + u"KRM7300CFG.INI", &error)) {
        std::fprintf(stderr, "printsample: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    const jobsetup::OptionParser parser = makeParser(&o);
    if (!parser.parse(argc, argv))
        return parser.usage();
    if (o.list)
        return listPrinters();
    printsample::Document doc = printsample::document(o.doc);
    if (doc.pages.empty()) {
        std::fprintf(stderr, "printsample: unknown document \"%s\"\n", o.doc.c_str());
        return parser.usage();
    }
    const std::vector<printsample::PageDrawer> pages = jobPages(o, doc);
    if (o.install && (o.printer.empty() || !o.driver.empty()))
        return parser.usage();
    if (o.install && !installPackage(o))
        return 1;
    if (!o.pdf.empty())
        return printsample::writePdf(o.pdf, pages, o.dpi) ? 0 : 1;
    if (!o.pngDir.empty()) {
        if (o.printer.empty()) {
            // A4 at the preview resolution.
            const int w = static_cast<int>(std::lround(210.0 * o.dpi / 25.4));
            const int h = static_cast<int>(std::lround(297.0 * o.dpi / 25.4));
            return writePngs(o, pages, doc, PageGrid{w, h, o.dpi, o.dpi, previewName});
        }
        std::optional<PageGrid> grid = printerGrid(o);
        return grid ? writePngs(o, pages, doc, *grid) : 1;
    }
    if (o.printer.empty() || o.driver.empty() != o.ui.empty())
        return parser.usage();
    if (!o.driver.empty()) {
        jobsetup::QueueSetup setup;
        setup.queue = ps::to_utf16(o.printer);
        setup.driverName = setup.queue;
        setup.driverModule = o.driver;
        setup.uiModule = o.ui;
        std::string error;
        if (!jobsetup::setUpQueue(setup, &error)) {
            std::fprintf(stderr, "printsample: %s\n", error.c_str());
            return 1;
        }
    }
    return print(o, pages, doc);
}
