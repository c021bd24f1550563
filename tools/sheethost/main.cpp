// sheethost: opens the document or device property sheet of a sandbox queue through the queue's UI
// module, as the common property sheet does, and prints what the module adds and answers.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "jobsetup/options.h"
#include "base/text.h"
#include "compstui/sheet_host.h"
#include "spool/ui_module.h"
#include "spool/winspool.h"
#include "ui/message_queue.h"
#include "ui/propsheet.h"
#include "ui/snapshot.h"
#include "ui/ui_script.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace {

int usage()
{
    std::fputs("usage: sheethost [--device] [--mode N] [--out FILE] PRINTER\n"
               "       sheethost --query-size PRINTER\n"
               "       sheethost --run [--device] [--mode N] [--out FILE] [--script FILE] [--snap DIR] PRINTER\n"
               "  --mode N   the document header's DM_* mode (default 6: prompt, output record), or the\n"
               "             device header's flags (1: no permission)\n"
               "  --out FILE the document settings the sheet committed\n"
               "  --run      shows the sheet; --script drives it (PRINTSUITE_UI_SCRIPT), --snap writes\n"
               "             DIR/page-N.png for each page\n",
               stderr);
    return 2;
}

// The mode is optional so that an explicit 0 can be told from no mode at all; the document sheet
// and the device sheet fall back to different defaults.
struct Options {
    std::string printer;
    bool device = false, querySize = false, run = false;
    std::optional<DWORD> mode;
    std::string out, script, snapFolder;
};

// Reads the arguments from left to right and returns nothing for a combination that makes no
// sense, so the code behind it can rely on the options fitting together.
std::optional<Options> parse(const std::vector<std::string>& args)
{
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that takes a value matches only if an argument follows. As the last argument
        // it falls through to the final branch and the parse fails, and so does --mode with a text
        // that is not a number.
        bool more = i + 1 < args.size();
        DWORD value = 0;
        if (a == "--device") o.device = true;
        else if (a == "--query-size") o.querySize = true;
        else if (a == "--run") o.run = true;
        else if (a == "--mode" && more && jobsetup::parseDword(args[i + 1], value)) o.mode = value, ++i;
        else if (a == "--out" && more) o.out = args[++i];
        else if (a == "--script" && more) o.script = args[++i];
        else if (a == "--snap" && more) o.snapFolder = args[++i];
        else if (a.rfind("--", 0) != 0 && o.printer.empty()) o.printer = a;
        else return std::nullopt;
    }
    bool sheetOnly = !o.script.empty() || !o.snapFolder.empty();
    // The size query stands alone, with just the printer's name. A script or a snapshot folder
    // needs a shown sheet, and --out needs the document sheet, since the device sheet has no
    // settings record to write.
    if (o.printer.empty() || (o.querySize && (o.device || o.run || o.mode || !o.out.empty())) || (sheetOnly && !o.run) ||
        (o.device && !o.out.empty()))
        return std::nullopt;
    return o;
}

// The error code is fetched before fprintf runs, so printing cannot change it; callers should come
// here straight after the call that failed, with no other call between.
int fail(const char* what)
{
    std::fprintf(stderr, "sheethost: %s (error %u)\n", what, GetLastError());
    return 1;
}

std::string inQuotes(const std::u16string& text) { return "\"" + ps::to_utf8(text) + "\""; }

void printPages(const ps::compstui::SheetHost& host)
{
    int n = 0;
    // Pages are numbered from 1, matching the page-N.png names of the snapshots.
    for (const auto& page : host.pages())
        std::printf("page %d: template %llu, title %s, flags 0x%08X\n", ++n, static_cast<unsigned long long>(page.templateId),
                    inQuotes(page.title).c_str(), page.flags);
}

void printHeader(const PROPSHEETUI_INFO_HEADER& header, LONG answer)
{
    // A header without a title is printed with empty quotes, so the line keeps its shape.
    std::u16string title = header.pTitle ? std::u16string(ps::wview(header.pTitle)) : u"";
    std::printf("header: %ld, flags %u, icon %llu, title %s\n", static_cast<long>(answer), header.Flags,
                static_cast<unsigned long long>(header.IconID), inQuotes(title).c_str());
}

void printResult(const ps::compstui::SheetHost& host, LONG answer)
{
    // "none" means the module handed over no result, which differs from handing over a 0.
    std::string handed = host.result() ? std::to_string(*host.result()) : "none";
    std::printf("set result: %ld, CPSFUNC_SET_RESULT %s\n", static_cast<long>(answer), handed.c_str());
}

// Each page of the shown sheet made current in turn and written as DIR/page-N.png, once the sheet's
// modal loop first goes idle; the first page is current again afterwards. A dialog a page runs while the
// sheet starts (the device page's progress dialog) goes idle first: the step is then asked for again from
// a timer, outside the step that was passed over, until the sheet's own loop goes idle.
struct SnapRequest {
    std::filesystem::path folder;
    size_t pages = 0;
    // Points at a local variable of runSheet, so it may be written only while that function is
    // still showing the sheet.
    bool* failed = nullptr;
};
// Kept as a global because the dialog step and the timer callback receive just their window and
// timer values, with no room for a pointer of our own.
SnapRequest g_snap;

// Declared ahead because askAgain and snapStep refer to each other.
void snapStep(HWND sheet);

void askAgain(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer goes on firing until it is killed, so it is stopped first; a further wait then
    // starts a new one.
    KillTimer(nullptr, id);
    ps::ui::test::onDialog(u"#32770", snapStep);
}

void snapStep(HWND sheet)
{
    // A dialog that is not a property sheet does not answer this message and gives 0, which tells
    // a progress dialog from the sheet itself.
    if (!SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)) {
        SetTimer(nullptr, 0, 0, askAgain);
        return;
    }
    for (size_t i = 0; i < g_snap.pages; ++i) {
        // The sheet counts its pages from 0 and the files count from 1, so index 0 becomes
        // page-1.png. The message is sent, not posted, so the page has been switched before the
        // picture is taken.
        SendMessageW(sheet, PSM_SETCURSEL, i, 0);
        std::filesystem::path png = g_snap.folder / ("page-" + std::to_string(i + 1) + ".png");
        if (ps::ui::snapshot(sheet, png)) {
            std::printf("snap: %s\n", png.c_str());
        } else {
            // One page that cannot be written does not stop the others; the failure is remembered
            // and becomes the exit code after the sheet has closed.
            std::fprintf(stderr, "sheethost: cannot write %s (error %u)\n", png.c_str(), GetLastError());
            *g_snap.failed = true;
        }
    }
    SendMessageW(sheet, PSM_SETCURSEL, 0, 0);
}

void snapPagesWhenShown(const std::filesystem::path& folder, size_t pages, bool& failed)
{
    // The request has to be complete before the step is registered, since the step reads the
    // folder and the page count from it.
    g_snap = SnapRequest{folder, pages, &failed};
    ps::ui::test::onDialog(u"#32770", snapStep);
}

// Writes the record's bytes unchanged, replacing an existing file, and answers from the state of
// the stream.
bool writeRecord(const std::string& file, const std::vector<BYTE>& record)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    return static_cast<bool>(out);
}

// The sheet's reasons in order: INIT, the pages and the header; shown or not; SET_RESULT; DESTROY.
int runSheet(const Options& o, PFNPROPSHEETUI entry, LPARAM propertyHeader)
{
    ps::compstui::SheetHost host(entry, propertyHeader);
    LONG init = host.init();
    std::printf("init: %ld\n", static_cast<long>(init));
    if (init <= 0) return 1;
    // The pages can be listed at this point because init has let the module add them; a result of
    // 0 or less has already ended the run.
    printPages(host);
    PROPSHEETUI_INFO_HEADER header{};
    // infoHeader runs before printHeader starts, and the header is passed by reference, so the
    // fields it filled are the ones printed.
    printHeader(header, host.infoHeader(header));
    // Lives outside the block below because the snapshot step writes to it through a pointer while
    // the sheet is shown.
    bool snapFailed = false;
    if (o.run) {
        if (!o.snapFolder.empty()) {
            std::error_code ec;
            // An error is not reported at this point; a folder that cannot be used shows up when
            // the pages are written.
            std::filesystem::create_directories(o.snapFolder, ec);
            snapPagesWhenShown(o.snapFolder, host.pages().size(), snapFailed);
        }
        INT_PTR shown = host.show(nullptr, header);
        std::printf("sheet: %lld\n", static_cast<long long>(shown));
        // A negative value means the sheet could not be shown. With 0 the module is not asked for
        // its result, and a positive value goes on to set it.
        if (shown < 0) return fail("cannot show the sheet");
        if (shown > 0) printResult(host, host.setResult(CPSUI_OK));
    } else {
        // Without --run no sheet appears, and the module is asked for its result as if the sheet
        // had been accepted.
        printResult(host, host.setResult(CPSUI_OK));
    }
    std::printf("destroy: %ld\n", static_cast<long>(host.destroy()));
    return snapFailed ? 1 : 0;
}

// Calls the module's entry point in two ways: first with no sheet information to learn the size of
// the settings, then through runSheet with a buffer of that size.
int documentSheet(const Options& o, HANDLE printer, PFNPROPSHEETUI entry)
{
    std::u16string name = ps::to_utf16(o.printer);
    DOCUMENTPROPERTYHEADER query{sizeof query, 0, printer, name.data(), nullptr, nullptr, 0, 0};
    LONG size = entry(nullptr, reinterpret_cast<LPARAM>(&query));
    // The size query ends here: the number is printed even when it is 0 or negative, and the exit
    // code tells whether it is usable.
    if (o.querySize) {
        std::printf("%ld\n", static_cast<long>(size));
        return size > 0 ? 0 : 1;
    }
    if (size <= 0) return fail("the module gives no settings size");
    // Sized by the module's own answer and filled with zeros, so no stray memory can reach the
    // output file.
    std::vector<BYTE> record(static_cast<size_t>(size));
    // The input settings are null and the record is the output buffer. Both name and record have
    // to outlive the sheet, because the header holds bare pointers to them.
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, name.data(), nullptr, reinterpret_cast<DEVMODEW*>(record.data()),
                                  static_cast<DWORD>(record.size()), o.mode.value_or(DM_IN_PROMPT | DM_OUT_BUFFER)};
    int result = runSheet(o, entry, reinterpret_cast<LPARAM>(&header));
    // The file is written after a run that returned 0, once destroy has been called; a failed run
    // leaves an existing file untouched.
    if (result == 0 && !o.out.empty() && !writeRecord(o.out, record)) {
        std::fprintf(stderr, "sheethost: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return result;
}

int deviceSheet(const Options& o, HANDLE printer, PFNPROPSHEETUI entry)
{
    std::u16string name = ps::to_utf16(o.printer);
    // The flags field is a WORD, so the mode is cut to its low 16 bits: 0x10001 arrives as 1.
    // Without --mode the flags are 0.
    DEVICEPROPERTYHEADER header{sizeof header, static_cast<WORD>(o.mode.value_or(0)), printer, name.data()};
    return runSheet(o, entry, reinterpret_cast<LPARAM>(&header));
}

}  // namespace

int main(int argc, char** argv)
{
    auto options = parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) return usage();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it happens, for a person watching a shown sheet
    const Options& o = *options;
    // The script has to be in place before the sheet opens, because the sheet's modal loop keeps
    // control until it is closed.
    if (!o.script.empty() && !ps::ui::script::start(o.script)) {
        std::fprintf(stderr, "sheethost: cannot run the script %s (error %u)\n", o.script.c_str(), GetLastError());
        return ps::ui::script::kFailedExitCode;
    }
    std::u16string name = ps::to_utf16(o.printer);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return fail("cannot open the printer");
    int result;
    {
        // The inner block ends the module's life before ClosePrinter runs, as the module was
        // created from the printer handle.
        ps::spool::UiModule ui(printer);
        const char* entryName = o.device ? "DrvDevicePropertySheets" : "DrvDocumentPropertySheets";
        auto entry = ui.entry<PFNPROPSHEETUI>(entryName);
        // Sets the result instead of returning, so the handle is closed on this path as well.
        if (!entry) {
            std::fprintf(stderr, "sheethost: the queue's UI module has no %s (error %u)\n", entryName, GetLastError());
            result = 1;
        } else {
            result = o.device ? deviceSheet(o, printer, entry) : documentSheet(o, printer, entry);
        }
    }
    ClosePrinter(printer);
    return result;
}
