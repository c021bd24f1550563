// rundll32.exe: the system's library-entry runner, as far as setup calls it: the printer
// user-interface's PrintUIEntry with "/n NAME /k" prints the queue's test page, with "/dl /n NAME"
// deletes the queue. Every other request is written to the debug output and ends with exit code 1.
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "gdi/gdi.h"
#include "spool/winspool.h"
#include "process/command_line.h"

namespace {

int refuse(const std::string& why)
{
    ps::debug::write("rundll32: " + why + "\n");
    return 1;
}

// One page through the queue's own driver: a title and the queue's name, one inch from the corner.
int printTestPage(const std::u16string& queue)
{
    const std::string name = ps::to_utf8(queue);
    HDC dc = CreateDCW(nullptr, queue.c_str(), nullptr, nullptr);
    if (!dc) return refuse("PrintUIEntry /k: no printer \"" + name + "\" (error " + std::to_string(GetLastError()) + ")");
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    LOGFONTW look{};
    look.lfHeight = -dpi / 4;  // 18 points
    const std::u16string face = u"Arial";
    face.copy(look.lfFaceName, face.size());
    HFONT font = CreateFontIndirectW(&look);
    HGDIOBJ previous = SelectObject(dc, font);
    const std::u16string title = u"Test Page";
    DOCINFOW document{sizeof(DOCINFOW), title.c_str(), nullptr, nullptr, 0};
    int job = StartDocW(dc, &document);
    bool done = job > 0 && StartPage(dc) > 0;
    if (done) {
        done = TextOutW(dc, dpi, dpi, title.c_str(), static_cast<int>(title.size())) &&
               TextOutW(dc, dpi, dpi + dpi / 2, queue.c_str(), static_cast<int>(queue.size()));
        done = EndPage(dc) > 0 && done;
    }
    if (done) done = EndDoc(dc) > 0;
    else if (job > 0) AbortDoc(dc);
    DWORD error = GetLastError();
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    if (!done) return refuse("PrintUIEntry /k: the test page of \"" + name + "\" failed (error " + std::to_string(error) + ")");
    ps::debug::write("rundll32: PrintUIEntry /k: test page of \"" + name + "\" printed as job " + std::to_string(job) + "\n");
    return 0;
}

// The queue deleted as its owner would, with full access.
int deleteQueue(const std::u16string& queue)
{
    const std::string name = ps::to_utf8(queue);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    std::u16string opened = queue;
    if (!OpenPrinterW(opened.data(), &printer, &defaults))
        return refuse("PrintUIEntry /dl: no printer \"" + name + "\" (error " + std::to_string(GetLastError()) + ")");
    const bool deleted = DeletePrinter(printer);
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    if (!deleted) return refuse("PrintUIEntry /dl: \"" + name + "\" not deleted (error " + std::to_string(error) + ")");
    ps::debug::write("rundll32: PrintUIEntry /dl: deleted \"" + name + "\"\n");
    return 0;
}

}  // namespace

int main()
{
    const std::u16string line = GetCommandLineW();
    std::vector<std::u16string> args = ps::process::splitCommandLine(line);
    const std::string request = "not supported here: " + ps::to_utf8(ps::process::commandTail(line));
    // "printui.dll,PrintUIEntry" or "printui.dll PrintUIEntry", then the entry's own options.
    size_t at = 1;
    if (args.size() > 1 && ps::equalNoCase(args[1], u"printui.dll,PrintUIEntry")) at = 2;
    else if (args.size() > 2 && ps::equalNoCase(args[1], u"printui.dll") && args[2] == u"PrintUIEntry") at = 3;
    else return refuse(request);
    std::u16string queue;
    bool testPage = false, named = false, remove = false;
    for (; at < args.size(); ++at) {
        if (ps::equalNoCase(args[at], u"/n") && at + 1 < args.size() && !named) {
            queue = args[++at];
            named = true;
        } else if (ps::equalNoCase(args[at], u"/k")) {
            testPage = true;
        } else if (ps::equalNoCase(args[at], u"/dl")) {
            remove = true;
        } else {
            return refuse(request);
        }
    }
    if (testPage == remove || !named || queue.empty()) return refuse(request);
    return remove ? deleteQueue(queue) : printTestPage(queue);
}
