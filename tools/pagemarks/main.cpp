// pagemarks: prints blank pages through DriverUi's page-end marks on a sandbox queue of the recording
// driver, and leaves each page as a PNG with the recording log beside it.
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "clock/time.h"
#include "base/handle.h"
#include "sync/event.h"
#include "sync/wait.h"
#include "driverui/settings_record.h"
#include "fs/paths.h"
#include "gdi/gdi.h"
#include "gdi/printer_seam.h"
#include "jobsetup/queue_setup.h"
#include "spool/winspool.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace {

constexpr char16_t kDriverName[] = u"VEXO KRM7300ADN Series";
constexpr char16_t kQueueName[] = u"Page Marks";

int usage()
{
    std::fprintf(stderr,
                 "usage: pagemarks [--pages N] [--port PORT] [--attributes N] [--status N] [--driver-file FILE]\n"
                 "                 [--ui-file FILE] SETTINGS OUTDIR\n"
                 "  SETTINGS  a 5,608-byte print settings record, given to CreateDCW as the DEVMODE\n"
                 "  OUTDIR    receives page-<n>.png (the mirrored pages) and recdrv.log (the escapes)\n");
    return 2;
}

// The build puts the modules in lib/ beside the programs' bin/.
std::filesystem::path besideProgram(const char* name)
{
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return program.parent_path().parent_path() / "lib" / name;
}

// The queue's attributes (work offline is 0x400) and status word, as the spooler would have them.
bool setQueueState(std::optional<DWORD> attributes, std::optional<DWORD> status)
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(kQueueName), &printer, &all)) return false;
    bool ok = true;
    if (attributes) {
        DWORD needed = 0;
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        ok = needed && GetPrinterW(printer, 2, buffer.data(), needed, &needed);
        if (ok) {
            reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->Attributes = *attributes;
            ok = SetPrinterW(printer, 2, buffer.data(), 0);
        }
    }
    if (ok && status) {
        BYTE bytes[4];
        std::memcpy(bytes, &*status, 4);
        ok = SetPrinterW(printer, 0, bytes, PRINTER_CONTROL_SET_STATUS);
    }
    ClosePrinter(printer);
    return ok;
}

// A person at the screen: any dialog that comes up while printing (the trace-source notice) is read
// out and closed with its button 1573.
class DialogPresser {
public:
    DialogPresser()
    {
        thread_ = std::thread([this] {
            HWND pressed = nullptr;
            for (;;) {
                HWND dialog = FindWindowW(u"#32770", nullptr);
                if (dialog && dialog != pressed) {
                    // Read with a bounded send: the printing thread may be past its dialog already.
                    std::u16string title = text(dialog), body = text(GetDlgItem(dialog, 1574));
                    std::printf("pagemarks: dialog \"%s\": %s\n", ps::to_utf8(title).c_str(), ps::to_utf8(body).c_str());
                    std::fflush(stdout);
                    PostMessageW(dialog, WM_COMMAND, 1573, 0);
                    pressed = dialog;
                }
                // On the process clock: under a virtual clock this thread counts as waiting, so the
                // printing thread's own waits still move time on; the stop event ends the wait at once.
                if (WaitForSingleObject(stop_, 20) == WAIT_OBJECT_0) break;
            }
        });
    }
    static std::u16string text(HWND window)
    {
        WCHAR buffer[512] = {};
        DWORD_PTR length = 0;
        if (window) SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 1000, &length);
        return std::u16string(ps::wview(buffer));
    }
    ~DialogPresser()
    {
        SetEvent(stop_);
        thread_.join();
        CloseHandle(stop_);
    }
    DialogPresser(const DialogPresser&) = delete;
    DialogPresser& operator=(const DialogPresser&) = delete;

private:
    HANDLE stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv)
{
    int pages = 1;
    std::string port = "FILE:";
    std::filesystem::path driverFile, uiFile;
    std::optional<DWORD> attributes, queueStatus;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--pages" && hasValue) pages = std::atoi(argv[++i]);
        else if (a == "--port" && hasValue) port = argv[++i];
        else if (a == "--attributes" && hasValue) attributes = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 0));
        else if (a == "--status" && hasValue) queueStatus = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 0));
        else if (a == "--driver-file" && hasValue) driverFile = argv[++i];
        else if (a == "--ui-file" && hasValue) uiFile = argv[++i];
        else if (a.starts_with("--")) return usage();
        else positional.push_back(a);
    }
    if (positional.size() != 2 || pages < 1 || pages > 999) return usage();
    if (driverFile.empty()) driverFile = besideProgram("RECdrv.dll.so");
    if (uiFile.empty()) uiFile = besideProgram("krm7300gdiui.dll.so");

    std::ifstream in(positional[0], std::ios::binary);
    std::vector<char> settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (settings.size() != sizeof(XPSDEVMODE)) {
        std::fprintf(stderr, "pagemarks: %s is not a 5,608-byte settings record\n", positional[0].c_str());
        return 1;
    }
    XPSDEVMODE record;
    std::memcpy(&record, settings.data(), sizeof record);

    std::filesystem::path out = positional[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::filesystem::path log = std::filesystem::absolute(out / "recdrv.log", ec);
    std::filesystem::remove(log, ec);
    setenv("RECDRV_LOG", log.c_str(), 1);
    ps::gdi::engineSettings().pageMirrorFolder = std::filesystem::absolute(out, ec);

    jobsetup::QueueSetup setup;
    setup.queue = kQueueName;
    setup.driverName = kDriverName;
    setup.driverModule = driverFile;
    setup.uiModule = uiFile;
    setup.port = ps::to_utf16(port);
    std::string error;
    if (!jobsetup::setUpQueue(setup, &error)) {
        std::fprintf(stderr, "pagemarks: %s\n", error.c_str());
        return 1;
    }

    if ((attributes || queueStatus) && !setQueueState(attributes, queueStatus)) {
        std::fprintf(stderr, "pagemarks: cannot set the queue's state (error %u)\n", GetLastError());
        return 1;
    }

    // Only a job whose settings ask for the trace-source notice brings up a dialog.
    std::optional<DialogPresser> presser;
    if (record.dmPrivate.QROpen && record.dmPrivate.QRNotice) presser.emplace();
    HDC dc = CreateDCW(nullptr, kQueueName, nullptr, &record.dmPublic);
    if (!dc) {
        std::fprintf(stderr, "pagemarks: cannot open the queue (error %u)\n", GetLastError());
        return 1;
    }
    std::u16string output = u"C:\\pagemarks.prn";
    // The job's bytes (the recording) go to a file whatever the port: the port only decides what
    // DriverUi finds at document start.
    DOCINFOW doc{sizeof(DOCINFOW), u"Page marks", output.c_str(), nullptr, 0};
    int status = 0;
    if (StartDocW(dc, &doc) <= 0) {
        std::fprintf(stderr, "pagemarks: StartDoc failed (error %u)\n", GetLastError());
        status = 1;
    } else {
        for (int page = 0; page < pages && status == 0; ++page)
            if (StartPage(dc) <= 0 || EndPage(dc) <= 0) status = 1;
        if (EndDoc(dc) <= 0) status = 1;
    }
    DeleteDC(dc);
    if (status == 0) std::printf("pagemarks: %d page(s) in %s\n", pages, out.c_str());
    return status;
}
