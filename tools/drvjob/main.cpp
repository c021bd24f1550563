// drvjob: prints a job of blank pages through the engine and spooler stand-ins on a queue of the built
// graphics driver and a renderer, and writes the port's bytes to a file; or prints the capabilities the
// driver reports.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "ddi/caps.h"
#include "ddi/driver.h"
#include "drawing.h"
#include "driverui/settings.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "gdi/gdi.h"
#include "jobsetup/job_options.h"
#include "jobsetup/options.h"
#include "jobsetup/queue_setup.h"
#include "module/library.h"
#include "profile/profile.h"
#include "spool/winspool.h"

namespace {

// The same name goes to the queue setup, the default record and CreateDCW, so all three refer to
// one queue.
constexpr char16_t kQueue[] = u"drvjob";
constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
constexpr char kDriverName[] = "KRM7300drv.dll";
constexpr char kRendererName[] = "KRM7300RDR.DLL";
constexpr char16_t kConfigFile[] = u"KRM7300CFG.INI";
// The path the job gives as its output, in Windows form; main maps it to a host path and copies
// the file to --out.
constexpr char16_t kOutput[] = u"C:\\drvjob\\job.prn";

// Escapes the tool sends.
constexpr int kPassThrough = 19;
constexpr int kSetJobString = 0x5103;
constexpr int kSetJobTime = 0x5106;
constexpr int kSetPrintFormat = 0x5201;

// A ResetDC before page K with some settings changed, named as the options are (without the dashes).
struct Reset {
    // Counted from 1, like the page loop in printJob; takeReset refuses anything lower.
    int page = 0;
    // Applied in the order given, so a later change to the same setting wins.
    std::vector<std::pair<std::string, std::string>> changes;
};

// What the command line fills in. The defaults here are also the scratch settings takeReset tries
// its changes on, and printJob works on a copy so that resets leave the original alone.
struct Options {
    int pages = 1;
    std::string docName = "drvjob";
    jobsetup::JobOptions job;
    int orientation = 1;
    int paper = 9;  // A4, whatever the locale
    int nup = 1;
    int order = 0;
    bool border = false;
    bool booklet = false;
    int binding = 0;
    // Empty when --covers was not given, and the record's defaults then stand; otherwise exactly
    // four values, which settingsRecord indexes without a check.
    std::vector<int> covers;  // fo, bo, fi, bi
    bool reverse = false;
    // Any negative value means no poster, because 0 is itself a type that can be chosen.
    int poster = -1;
    int format = 0;  // 0: as the driver starts a job
    std::string jobString;
    // Tells an empty string that was asked for from no --jobstring at all; the empty one is still
    // sent, as a single terminator byte.
    bool hasJobString = false;
    std::string jobTime;
    // 0 matches no page, since the pages count from 1.
    int passthrough = 0;
    std::vector<Reset> resets;
    bool caps = false;
    std::string render = "fake";
    std::string out;
    drvjob::Drawing drawing;
};

bool takeCovers(const std::string& v, std::vector<int>* covers)
{
    int fo, bo, fi, bi;
    char end;
    // The trailing %c catches leftovers: "1,0,0,1" converts four items, "1,0,0,1x" converts five
    // and is refused.
    if (std::sscanf(v.c_str(), "%d,%d,%d,%d%c", &fo, &bo, &fi, &bi, &end) != 4)
        return false;
    for (int s : {fo, bo, fi, bi})
        if (s != 0 && s != 1)
            return false;
    *covers = {fo, bo, fi, bi};
    return true;
}

// Declared early because the three functions form a ring: makeParser registers takeReset, which
// calls applyChanges, which calls makeParser.
bool takeReset(const std::string& v, Options* o);

// Binds every option to a field of *o, so that object must outlive the parser and stay where it
// is. applyChanges builds another parser the same way to write into a different Options.
jobsetup::OptionParser makeParser(Options* o)
{
    jobsetup::OptionParser p("drvjob");
    // 0 is allowed and gives a document that is started and ended without a page.
    p.number("--pages", &o->pages, 0, 9999, "N", "blank pages to print (1)");
    p.text("--docname", &o->docName, "S", "document name");
    p.number("--orient", &o->orientation, 1, 2, "1|2", "portrait or landscape");
    p.number("--paper", &o->paper, 1, 32767, "CODE", "paper size code (9, A4)");
    p.number("--nup", &o->nup, 1, 16, "N", "pages per sheet (MultipleUp)");
    p.number("--order", &o->order, 0, 5, "T", "N-up page order (PageOrder)");
    p.flag("--border", &o->border, "page borders (PageBorder 1)");
    p.flag("--booklet", &o->booklet, "booklet (BookletPrint 1, duplex 3)");
    p.number("--binding", &o->binding, 0, 1, "B", "booklet binding (BookletBinding)");
    p.custom("--covers", "fo,bo,fi,bi", "booklet covers (BookletPrintCover 1 and the four switches)",
             [o](const std::string& v) { return takeCovers(v, &o->covers); });
    p.flag("--reverse", &o->reverse, "last page first (ReversePrint 1)");
    p.number("--poster", &o->poster, 0, 2, "TYPE", "poster printing (PosterPrint 1, PosterType)");
    jobsetup::addJobOptions(p, &o->job);
    p.number("--format", &o->format, 1, 2, "1|2", "SETPRINTFORMAT after StartDoc: 1 records, 2 renderer");
    // A custom option rather than a text one, because hasJobString has to be set along with the
    // value.
    p.custom("--jobstring", "S", "SETJOBSTRING before StartDoc", [o](const std::string& v) {
        o->jobString = v;
        o->hasJobString = true;
        return true;
    });
    p.text("--jobtime", &o->jobTime, "\"YYYY-MM-DD HH:MM:SS\"", "SETJOBTIME before StartDoc");
    p.number("--passthrough", &o->passthrough, 1, 9999, "K", "PASSTHROUGH before page K");
    p.custom("--reset", "K,NAME=VALUE[,...]", "ResetDC before page K with the settings changed (nup=2, orient=2, booklet=1 ...)",
             [o](const std::string& v) { return takeReset(v, o); });
    p.flag("--caps", &o->caps, "print the GDIINFO and DEVINFO fields the driver returns, then exit");
    p.text("--render", &o->render, "fake|real|PATH", "the renderer installed beside the driver (fake)");
    p.text("--out", &o->out, "FILE", "where the port's bytes go");
    drvjob::addDrawingOptions(p, &o->drawing);
    return p;
}

// The settings after a reset: flags take 0 or 1, every other name its option's value.
bool applyChanges(const std::vector<std::pair<std::string, std::string>>& changes, Options* o)
{
    // On the command line these options take no value and can just switch something on. A reset
    // must also be able to switch them off, so they are handled here instead of by the parser.
    const std::pair<const char*, bool*> kFlags[] = {{"collate", &o->job.collate}, {"mono", &o->job.mono},
                                                    {"border", &o->border},       {"booklet", &o->booklet},
                                                    {"reverse", &o->reverse}};
    // Bound to *o, so what it parses lands in the settings being changed.
    const jobsetup::OptionParser parser = makeParser(o);
    for (const auto& [name, value] : changes) {
        bool flag = false;
        for (auto [flagName, member] : kFlags)
            if (name == flagName) {
                if (value != "0" && value != "1")
                    return false;
                *member = value == "1";
                flag = true;
            }
        if (flag)
            continue;
        // A reset inside a reset would nest, and the output, capability and renderer choices are
        // read by main outside the page loop, where a change between pages would have no effect.
        if (name == "reset" || name == "out" || name == "caps" || name == "cfg" || name == "render")
            return false;
        std::string option = "--" + name, text = value;
        // Each change is parsed as a small command line of its own, with the program name first:
        // "nup=2" becomes {"drvjob", "--nup", "2"}. Resets thus obey the same ranges as the
        // options.
        char* args[] = {const_cast<char*>("drvjob"), option.data(), text.data()};
        if (!parser.parse(3, args))
            return false;
    }
    return true;
}

bool takeReset(const std::string& v, Options* o)
{
    Reset reset;
    size_t at = v.find(',');
    // A page without a comma after it has no changes and is refused.
    if (at == std::string::npos || std::sscanf(v.substr(0, at).c_str(), "%d", &reset.page) != 1 || reset.page < 1)
        return false;
    // Walks from comma to comma: "3,nup=2,orient=2" gives page 3 with two changes. A value cannot
    // hold a comma itself, so "covers=1,0,0,1" is refused at the item "0", which has no '='.
    while (at != std::string::npos) {
        const size_t next = v.find(',', at + 1);
        const std::string item = v.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const size_t eq = item.find('=');
        // The first '=' divides, so a value may contain more of them; an empty name is refused.
        if (eq == std::string::npos || eq == 0)
            return false;
        reset.changes.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        at = next;
    }
    // The changes are tried on a throwaway Options, so a wrong name or value is reported while the
    // command line is read and not in the middle of a job. The real settings stay untouched until
    // printJob reaches the page.
    Options scratch;
    if (!applyChanges(reset.changes, &scratch))
        return false;
    o->resets.push_back(std::move(reset));
    return true;
}

// Gives the file to install as the renderer. Anything but the two keywords is taken as a path as
// it stands.
std::filesystem::path rendererFile(const std::string& choice)
{
    if (choice == "fake")
        return FAKE_RENDERER;
    if (choice == "real")
        return REAL_RENDERER;
    return choice;
}

// The printer's default record as an application gets it, with the chosen settings written into it.
// False with a message printed for a value a field cannot hold.
bool settingsRecord(const Options& o, XPSDEVMODE* out)
{
    // Built locally and copied to *out at the end, so a caller's record is unchanged on failure.
    // The order counts: defaults first, then the job options, then this tool's own settings, each
    // overwriting what came before.
    XPSDEVMODE dm{};
    driverui::SetPublicDefaults(&dm.dmPublic, reinterpret_cast<const WCHAR*>(kQueue));
    driverui::SetPrivateDefaults(&dm.dmPrivate, nullptr);
    std::string error;
    if (!jobsetup::applyJobOptions(o.job, &dm, &error)) {
        std::fprintf(stderr, "drvjob: %s\n", error.c_str());
        return false;
    }
    DEVMODEW& pub = dm.dmPublic;
    OEMDEV& oem = dm.dmPrivate;
    // The field bits mark orientation and paper size as set in the record; the defaults' other
    // bits are kept.
    pub.dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
    pub.dmOrientation = static_cast<SHORT>(o.orientation);
    pub.dmPaperSize = static_cast<SHORT>(o.paper);
    // Comes after applyJobOptions, so a booklet overrides the duplex mode already in the record;
    // without a booklet that mode stays.
    if (o.booklet)
        pub.dmDuplex = 3;
    oem.MultipleUp = static_cast<SHORT>(o.nup);
    oem.PageOrder = static_cast<SHORT>(o.order);
    oem.PageBorder = o.border ? 1 : 0;
    oem.BookletPrint = o.booklet ? 1 : 0;
    oem.BookletBinding = static_cast<SHORT>(o.binding);
    // The indexes follow the option's order fo, bo, fi, bi: front outside, back outside, front
    // inside, back inside.
    if (!o.covers.empty()) {
        oem.BookletPrintCover = 1;
        oem.BookletPrintOnCoverOutside = static_cast<SHORT>(o.covers[0]);
        oem.BoookletPrintOnBackCoverOutside = static_cast<SHORT>(o.covers[1]);
        oem.BookletPrintOnCoverInside = static_cast<SHORT>(o.covers[2]);
        oem.BoookletPrintOnBackCoverInside = static_cast<SHORT>(o.covers[3]);
    }
    oem.ReversePrint = o.reverse ? 1 : 0;
    if (o.poster >= 0) {
        oem.PosterPrint = 1;
        oem.PosterType = static_cast<SHORT>(o.poster);
    }
    *out = dm;
    return true;
}

// The device the driver makes for the settings, asked straight through its function table.
int printCaps(XPSDEVMODE& dm)
{
    // Loads the module from the driver folder, so main must have set up the queue before this
    // runs.
    const std::u16string file = std::u16string(kDriverFolder) + ps::to_utf16(kDriverName);
    HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(file.c_str()));
    auto enableDriver = module ? reinterpret_cast<PFN_DrvEnableDriver>(
                                     reinterpret_cast<void*>(GetProcAddress(module, "DrvEnableDriver")))
                               : nullptr;
    DRVENABLEDATA ded{};
    if (!enableDriver || !enableDriver(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded)) {
        std::fprintf(stderr, "drvjob: cannot enable the driver (error %u)\n", GetLastError());
        return 1;
    }
    PFN_DrvEnablePDEV enablePdev = nullptr;
    PFN_DrvDisablePDEV disablePdev = nullptr;
    // The driver returns its functions as pairs of index and pointer, so they are found by index
    // and not by position. One that is absent leaves its pointer null, which is tested before use.
    for (ULONG i = 0; i < ded.c; ++i) {
        if (ded.pdrvfn[i].iFunc == INDEX_DrvEnablePDEV)
            enablePdev = reinterpret_cast<PFN_DrvEnablePDEV>(reinterpret_cast<void*>(ded.pdrvfn[i].pfn));
        if (ded.pdrvfn[i].iFunc == INDEX_DrvDisablePDEV)
            disablePdev = reinterpret_cast<PFN_DrvDisablePDEV>(reinterpret_cast<void*>(ded.pdrvfn[i].pfn));
    }
    // A modifiable copy, because the calls below take the name as a pointer to non-const
    // characters.
    std::u16string queue = kQueue;
    HANDLE printer = nullptr;
    OpenPrinterW(queue.data(), &printer, nullptr);
    GDIINFO gi{};
    DEVINFO di{};
    // The driver fills gi and di itself and is told their sizes. No log address and no hatch
    // patterns are passed, hence the nulls and the zero.
    DHPDEV pdev = enablePdev ? enablePdev(&dm.dmPublic, nullptr, 0, nullptr, sizeof gi, reinterpret_cast<ULONG*>(&gi),
                                          sizeof di, &di, reinterpret_cast<HDEV>(1), reinterpret_cast<LPWSTR>(queue.data()),
                                          printer)
                             : nullptr;
    if (!pdev) {
        std::fprintf(stderr, "drvjob: the driver made no device (error %u)\n", GetLastError());
        return 1;
    }
    // Gathered as one type so that a single loop prints them, one name=value to a line.
    const std::pair<const char*, ULONG> fields[] = {
        {"ulVersion", gi.ulVersion}, {"ulTechnology", gi.ulTechnology}, {"ulHorzSize", gi.ulHorzSize},
        {"ulVertSize", gi.ulVertSize}, {"ulHorzRes", gi.ulHorzRes}, {"ulVertRes", gi.ulVertRes},
        {"cBitsPixel", gi.cBitsPixel}, {"cPlanes", gi.cPlanes}, {"ulNumColors", gi.ulNumColors},
        {"flRaster", gi.flRaster}, {"ulLogPixelsX", gi.ulLogPixelsX}, {"ulLogPixelsY", gi.ulLogPixelsY},
        {"flTextCaps", gi.flTextCaps}, {"ulDACRed", gi.ulDACRed}, {"ulDACGreen", gi.ulDACGreen},
        {"ulDACBlue", gi.ulDACBlue}, {"ulAspectX", gi.ulAspectX}, {"ulAspectY", gi.ulAspectY},
        {"ulAspectXY", gi.ulAspectXY}, {"ulNumPalReg", gi.ulNumPalReg}, {"ulDevicePelsDPI", gi.ulDevicePelsDPI},
        {"ulPrimaryOrder", gi.ulPrimaryOrder}, {"ulHTPatternSize", gi.ulHTPatternSize},
        {"ulHTOutputFormat", gi.ulHTOutputFormat}, {"flHTFlags", gi.flHTFlags}, {"cxHTPat", gi.cxHTPat},
        {"cyHTPat", gi.cyHTPat}, {"flGraphicsCaps", di.flGraphicsCaps}, {"cFonts", di.cFonts},
        {"iDitherFormat", di.iDitherFormat}, {"cxDither", di.cxDither}, {"cyDither", di.cyDither},
        {"flGraphicsCaps2", di.flGraphicsCaps2}};
    for (auto [name, value] : fields)
        std::printf("%s=%lu\n", name, static_cast<unsigned long>(value));
    // Kept apart from the unsigned fields so that a negative value prints with its sign.
    const std::pair<const char*, LONG> signedFields[] = {
        {"xStyleStep", gi.xStyleStep}, {"yStyleStep", gi.yStyleStep}, {"denStyleStep", gi.denStyleStep},
        {"ptlPhysOffset.x", gi.ptlPhysOffset.x}, {"ptlPhysOffset.y", gi.ptlPhysOffset.y},
        {"szlPhysSize.cx", gi.szlPhysSize.cx}, {"szlPhysSize.cy", gi.szlPhysSize.cy}};
    for (auto [name, value] : signedFields)
        std::printf("%s=%ld\n", name, static_cast<long>(value));
    const std::pair<const char*, const LOGFONTW*> fonts[] = {
        {"lfDefaultFont", &di.lfDefaultFont}, {"lfAnsiVarFont", &di.lfAnsiVarFont}, {"lfAnsiFixFont", &di.lfAnsiFixFont}};
    for (auto [name, font] : fonts)
        std::printf("%s.lfHeight=%ld\n%s.lfFaceName=%s\n", name, static_cast<long>(font->lfHeight), name,
                    ps::to_utf8(ps::wview(font->lfFaceName)).c_str());
    // The device goes before the printer handle is closed, because the handle was given to it when
    // it was made.
    if (disablePdev)
        disablePdev(pdev);
    if (printer)
        ClosePrinter(printer);
    return 0;
}

bool parseJobTime(const std::string& text, SYSTEMTIME* t)
{
    int y, mo, d, h, mi, s;
    char end;
    // As in takeCovers, the last %c makes the count 7 when something follows the seconds, and the
    // text is refused. *t is written just after this test, so a refusal leaves it alone.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &end) != 6)
        return false;
    *t = SYSTEMTIME{};
    t->wYear = static_cast<WORD>(y);
    t->wMonth = static_cast<WORD>(mo);
    t->wDay = static_cast<WORD>(d);
    t->wHour = static_cast<WORD>(h);
    t->wMinute = static_cast<WORD>(mi);
    t->wSecond = static_cast<WORD>(s);
    return true;
}

// Prints the job; true only when every GDI call succeeded.
bool printJob(const Options& o, const XPSDEVMODE& dm)
{
    HDC dc = CreateDCW(nullptr, reinterpret_cast<LPCWSTR>(kQueue), nullptr, &dm.dmPublic);
    if (!dc) {
        std::fprintf(stderr, "drvjob: cannot make the printer DC (error %u)\n", GetLastError());
        return false;
    }
    bool ok = true;
    // Prints the failure and clears ok, but returns the step's own result so that the caller can
    // branch on it. It does not leave the function: a failure before StartDoc still opens the
    // document, then skips the pages and ends in AbortDoc.
    auto check = [&](bool step, const char* what) {
        if (!step) {
            std::fprintf(stderr, "drvjob: %s failed (error %u)\n", what, GetLastError());
            ok = false;
        }
        return step;
    };
    // The length counts the terminator, so "abc" is sent as 4 bytes.
    if (o.hasJobString)
        check(ExtEscape(dc, kSetJobString, static_cast<int>(o.jobString.size() + 1), o.jobString.c_str(), 0, nullptr) > 0,
              "SETJOBSTRING");
    if (!o.jobTime.empty()) {
        SYSTEMTIME t;
        if (check(parseJobTime(o.jobTime, &t), "reading --jobtime"))
            check(ExtEscape(dc, kSetJobTime, sizeof t, reinterpret_cast<LPCSTR>(&t), 0, nullptr) > 0, "SETJOBTIME");
    }
    const std::u16string doc = ps::to_utf16(o.docName);
    DOCINFOW info{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(doc.c_str()), reinterpret_cast<LPCWSTR>(kOutput), nullptr, 0};
    const int job = StartDocW(dc, &info);
    if (check(job > 0, "StartDoc")) {
        if (o.format) {
            // The option counts from 1 because 0 means not given; the escape takes 0 for records
            // and 1 for the renderer.
            const DWORD renderer = o.format == 2 ? 1 : 0;
            check(ExtEscape(dc, kSetPrintFormat, sizeof renderer, reinterpret_cast<LPCSTR>(&renderer), 0, nullptr) > 0,
                  "SETPRINTFORMAT");
        }
        // Changes add up over the job: with nup=2 from page 3 and orient=2 from page 5, page 5 has
        // both.
        Options current = o;
        for (int k = 1; ok && k <= o.pages; ++k) {
            // The whole list is searched at each page, so resets need not be given in page order,
            // and two for the same page apply in the order given. This stands before StartPage
            // because ResetDC is not allowed inside a page.
            for (const Reset& reset : o.resets) {
                XPSDEVMODE changed;
                if (reset.page == k && applyChanges(reset.changes, &current) && settingsRecord(current, &changed))
                    check(ResetDCW(dc, &changed.dmPublic) == dc, "ResetDC");
            }
            if (k == o.passthrough)
                check(ExtEscape(dc, kPassThrough, 0, nullptr, 0, nullptr) > 0, "PASSTHROUGH");
            if (check(StartPage(dc) > 0, "StartPage")) {
                // drawPage stands left of the &&, so it runs even when ok is already false, and an
                // earlier failure is kept. EndPage follows whatever the drawing returned, so the
                // page is closed before the document ends or is aborted.
                ok = drvjob::drawPage(dc, o.drawing) && ok;
                check(EndPage(dc) > 0, "EndPage");
            }
        }
        // A failure anywhere up to here discards the document instead of ending it as complete.
        if (ok)
            check(EndDoc(dc) > 0, "EndDoc");
        else
            AbortDoc(dc);
    }
    DeleteDC(dc);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    // The parser keeps pointers into o, so o is declared first and outlives it.
    const jobsetup::OptionParser parser = makeParser(&o);
    if (!parser.parse(argc, argv))
        return parser.usage();
    // The capabilities go to standard output, so --caps alone needs no file.
    if (!o.caps && o.out.empty()) {
        std::fprintf(stderr, "drvjob: --out FILE is needed\n");
        return parser.usage();
    }
    jobsetup::QueueSetup setup;
    setup.queue = kQueue;
    setup.driverName = u"KRM7300 drvjob";
    setup.driverModule = DRIVER_FILE;
    setup.uiModule = UI_FILE;
    // Whichever renderer is chosen is installed under the one fixed name.
    setup.extraModules = {{rendererFile(o.render), kRendererName}};
    std::string error;
    // The queue comes first: the configuration file goes into the driver folder, and both
    // printCaps and printJob need the driver in place.
    if (!jobsetup::setUpQueue(setup, &error)) {
        std::fprintf(stderr, "drvjob: %s\n", error.c_str());
        return 1;
    }
    if (!jobsetup::writeDriverConfig(o.job, std::u16string(kDriverFolder) + kConfigFile, &error)) {
        std::fprintf(stderr, "drvjob: %s\n", error.c_str());
        return 1;
    }
    XPSDEVMODE dm;
    if (!settingsRecord(o, &dm))
        return 1;
    // Returns before the output folder is made, since this path prints no job.
    if (o.caps)
        return printCaps(dm);

    const auto output = ps::fs::toHostPath(kOutput);
    std::error_code ec;
    if (output)
        std::filesystem::create_directories(output->parent_path(), ec);
    if (!output || ec) {
        std::fprintf(stderr, "drvjob: cannot make the output folder\n");
        return 1;
    }
    // Removes what an earlier run left, so the test below finds a file just when this job wrote
    // one. The error code is ignored because a missing file is the usual case.
    std::filesystem::remove(*output, ec);
    const bool printed = printJob(o, dm);
    // The copy is made even when printing failed, so that what was written can be looked at; the
    // exit code still reports the failure. With no file there is nothing to copy, and the result
    // of printJob alone decides.
    if (std::filesystem::exists(*output) &&
        !std::filesystem::copy_file(*output, o.out, std::filesystem::copy_options::overwrite_existing, ec)) {
        std::fprintf(stderr, "drvjob: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return printed ? 0 : 1;
}
