// printsample: prints the built-in test documents on a queue, or draws the same pages on memory DCs
// and writes them as PNG files.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "documents.h"
#include "gdi/gdi.h"
#include "gdi/png.h"
#include "jobsetup/options.h"
#include "jobsetup/queue_setup.h"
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
};

jobsetup::OptionParser makeParser(Options* o)
{
    jobsetup::OptionParser p("printsample");
    p.text("--printer", &o->printer, "NAME", "the queue to print on");
    p.text("--doc", &o->doc, "text|lines|shapes|images|glyphs|all", "the document (all)");
    p.text("--output", &o->output, "WINPATH", "the output file of a FILE: queue");
    p.text("--driver", &o->driver, "FILE", "with --ui: install the queue NAME on FILE: with this graphics driver");
    p.text("--ui", &o->ui, "FILE", "the driver package's UI module");
    p.text("--png", &o->pngDir, "DIR", "draw the pages as PNG files instead");
    p.number("--dpi", &o->dpi, 36, 1200, "N", "resolution of the PNG pages (150)");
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

int writePngs(const Options& o, const printsample::Document& doc)
{
    std::filesystem::create_directories(o.pngDir);
    printsample::setPreviewDpi(o.dpi);
    // A4 at the preview resolution.
    int w = static_cast<int>(std::lround(210.0 * o.dpi / 25.4)), h = static_cast<int>(std::lround(297.0 * o.dpi / 25.4));
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        BITMAPINFO bi{};
        bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP page = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, page);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        doc.pages[i](dc);
        GdiFlush();
        auto file = std::filesystem::path(o.pngDir) / (doc.name + "-" + std::to_string(i + 1) + ".png");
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

int print(const Options& o, const printsample::Document& doc)
{
    std::u16string name = ps::to_utf16(o.printer);
    HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
    if (!dc) {
        std::fprintf(stderr, "printsample: cannot open printer \"%s\" (error %u)\n", o.printer.c_str(), GetLastError());
        return 1;
    }
    std::u16string title = ps::to_utf16("printsample " + doc.name);
    std::u16string output = ps::to_utf16(o.output);
    DOCINFOW di{sizeof(DOCINFOW), title.c_str(), o.output.empty() ? nullptr : output.c_str(), nullptr, 0};
    int job = StartDocW(dc, &di);
    bool ok = job > 0;
    for (size_t i = 0; ok && i < doc.pages.size(); ++i) {
        ok = StartPage(dc) > 0;
        if (ok) {
            SaveDC(dc);
            doc.pages[i](dc);
            RestoreDC(dc, -1);
            ok = EndPage(dc) > 0;
        }
    }
    if (ok)
        ok = EndDoc(dc) > 0;
    else if (job > 0)
        AbortDoc(dc);
    DWORD error = GetLastError();
    DeleteDC(dc);
    if (!ok) {
        std::fprintf(stderr, "printsample: printing failed (error %u)\n", error);
        return 1;
    }
    std::printf("printed %zu page(s) as job %d\n", doc.pages.size(), job);
    return 0;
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
    if (!o.pngDir.empty())
        return writePngs(o, doc);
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
    return print(o, doc);
}
