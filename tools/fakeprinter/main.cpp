// fakeprinter: a USB printer in the device table that answers the command channel and keeps print jobs.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/text.h"
#include "common/printer_device_name.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "fake_printer.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace {

// Every top-level window learns that the device tree changed, as the system tells them.
void announceChange() { PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0); }

// Returns the exit status as well as printing, so main can end with "return usage()". Status 2
// stands for a bad command line, status 1 for a failure at run time.
int usage()
{
    std::fprintf(stderr, "usage: fakeprinter [--queue NAME] [--port USB001] [--ipp] [--dot4] [--log FILE] [--jobs DIR] [--script FILE]\n"
                         "                   [--ipv4 A] [--ipv6 B] [--hostname N] [--hwid INSTANCE_ID] [--soc new|old] [--protocol 2|4]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string queue, port = "USB001", scriptFile, ipv4, ipv6, hostName, hwid, soc, protocol;
    bool ipp = false, dot4 = false;
    fakeprinter::FakePrinter::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that needs a value but stands last matches no branch and ends in usage(). The
        // next argument is taken as the value whatever it looks like, so "--queue --ipp" names a
        // queue "--ipp".
        bool hasValue = i + 1 < argc;
        if (arg == "--queue" && hasValue) queue = argv[++i];
        else if (arg == "--port" && hasValue) port = argv[++i];
        else if (arg == "--log" && hasValue) options.log = argv[++i];
        else if (arg == "--jobs" && hasValue) options.jobs = argv[++i];
        else if (arg == "--script" && hasValue) scriptFile = argv[++i];
        else if (arg == "--ipv4" && hasValue) ipv4 = argv[++i];
        else if (arg == "--ipv6" && hasValue) ipv6 = argv[++i];
        else if (arg == "--hostname" && hasValue) hostName = argv[++i];
        else if (arg == "--hwid" && hasValue) hwid = argv[++i];
        else if (arg == "--soc" && hasValue) soc = argv[++i];
        else if (arg == "--protocol" && hasValue) protocol = argv[++i];
        else if (arg == "--ipp") ipp = true;
        else if (arg == "--dot4") dot4 = true;
        else return usage();
    }
    // Checked before anything is registered, so a refusal here leaves nothing to undo, and the
    // later std::stoul only ever sees "2" or "4".
    if ((!soc.empty() && soc != "new" && soc != "old") || (!protocol.empty() && protocol != "2" && protocol != "4")) return usage();
    unsigned number = 0;
    // "USB001" gives number 1, which is what the interface is registered under; the queue gets the
    // port text itself.
    if (port.size() != 6 || port.compare(0, 3, "USB") != 0 || std::sscanf(port.c_str() + 3, "%3u", &number) != 1) {
        std::fprintf(stderr, "fakeprinter: \"%s\" is not a USBnnn port\n", port.c_str());
        return 2;
    }
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto script = fakeprinter::Script::parse(text.str(), error);
        // A file that cannot be opened still reaches the parser as empty text, which parses well,
        // so the stream has to be tested too and decides which message is printed.
        if (!in || !script) {
            std::fprintf(stderr, "fakeprinter: %s: %s\n", scriptFile.c_str(), in ? error.c_str() : "cannot read");
            return 1;
        }
        options.script = std::move(*script);
    }

    // Stop on SIGINT/SIGTERM: the signals are taken by sigwait below, so every thread blocks them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // A new thread inherits the mask of its creator, so this comes before the printer and server
    // are built. An unblocked signal would end the process by default action, skipping the removal
    // of the interface at the end.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::u16string path = fakeprinter::registerInterface(number, ipp, dot4, ps::to_utf16(hwid));
    if (path.empty()) {
        std::fprintf(stderr, "fakeprinter: cannot register the device interface\n");
        return 1;
    }
    if (!hwid.empty()) announceChange();
    // The same choice by --ipp that went into registerInterface; both calls to removeInterface
    // need this class together with the path.
    const GUID& cls = ipp ? GUID_DEVINTERFACE_IPPUSB : GUID_DEVINTERFACE_USBPRINT;
    if (!queue.empty()) {
        std::string error;
        // The interface already exists here, so a failed queue has to take it down again before
        // leaving.
        if (!fakeprinter::addQueue(ps::to_utf16(queue), ps::to_utf16(port), error)) {
            std::fprintf(stderr, "fakeprinter: %s\n", error.c_str());
            ps::device::removeInterface(cls, path);
            return 1;
        }
    }
    // Kept outside the block so that a server that fails to listen still passes through the
    // cleanup below.
    int status = 0;
    {
        // The block ends the server first, then the printer it refers to, and both before the
        // interface is removed.
        fakeprinter::FakePrinter printer(std::move(options));
        auto state = printer.state();
        // The addresses and host name are overwritten even when the options were not given,
        // whereas the two settings below keep the printer's own default unless named.
        state.ipv4 = ipv4;
        state.ipv6 = ipv6;
        state.hostName = hostName;
        if (!soc.empty()) state.newSoc = soc == "new";
        if (!protocol.empty()) state.protocol = static_cast<DWORD>(std::stoul(protocol));
        printer.setState(state);
        fakeprinter::FakePrinterServer server(printer, ps::device::endpointOf(path));
        if (!server.listening()) {
            std::fprintf(stderr, "fakeprinter: cannot serve %s\n", ps::device::endpointOf(path).c_str());
            status = 1;
        } else {
            std::printf("ready\n");
            // Stdout into a pipe is buffered in full, so without the flush a program waiting for
            // "ready" would not see it while this one sleeps in sigwait.
            std::fflush(stdout);
            int signal = 0;
            sigwait(&stop, &signal);
        }
    }
    ps::device::removeInterface(cls, path);
    // The tree change is announced only when a node was really removed.
    if (!hwid.empty() && ps::device::removeNode(ps::to_utf16(hwid))) announceChange();
    return status;
}
