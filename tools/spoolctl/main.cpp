// spoolctl: installs drivers, ports and queues in the sandbox's spooler and shows queues, ports and jobs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "fs/paths.h"
#include "jobsetup/options.h"
#include "jobsetup/queue_setup.h"
#include "module/library.h"
#include "registry/registry.h"
#include "spool/compstui.h"
#include "spool/winddiui.h"
#include "spool/spool_admin.h"
#include "spool/ui_module.h"
#include "spool/winspool.h"
#include "ui/ui_script.h"

namespace {

using Args = std::vector<std::string>;

// Reads the thread's last error, so it has to be called before another call can change that value.
// It returns 1 so that a command can report and leave in one statement.
int failed(const char* what)
{
    std::fprintf(stderr, "spoolctl: %s failed: error %u\n", what, GetLastError());
    return 1;
}

std::string text(const WCHAR* s) { return ps::to_utf8(ps::wview(s)); }

// Calls a sized query twice (size, then fill) and returns the filled buffer, or empty on failure.
template <class Query>
std::vector<BYTE> sized(Query query)
{
    // The first call passes no buffer and is expected to fail while setting the needed size. If
    // the data outgrows that size before the second call, that call fails and the result is empty,
    // as for other failures.
    DWORD needed = 0;
    // Success without a buffer means that there is nothing to return. The single byte keeps this
    // apart from a failure: callers test for an empty vector, and with a count of 0 they never
    // look at the byte.
    if (query(nullptr, 0, &needed)) return std::vector<BYTE>(1);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    // The structures sit at the start of this buffer and their strings are reached through
    // pointers into it, so callers must keep the vector alive while they read the fields.
    std::vector<BYTE> buf(needed);
    if (!query(buf.data(), needed, &needed)) return {};
    return buf;
}

// Copies a module into the driver folder under its Windows name; returns that name, or empty with a message.
std::u16string installModule(const std::string& hostFile)
{
    std::u16string name = jobsetup::installModule(hostFile);
    if (name.empty()) std::fprintf(stderr, "spoolctl: cannot copy %s into the driver folder\n", hostFile.c_str());
    return name;
}

int addDriver(const Args& a)
{
    if (a.size() != 3) return 2;
    // Both copies are tried before either result is checked, so two bad files give two messages.
    // The driver is registered afterwards, under the names that the modules received in the driver
    // folder.
    std::u16string driver = installModule(a[1]), ui = installModule(a[2]);
    if (driver.empty() || ui.empty()) return 1;
    if (!ps::spool::addDriver(ps::to_utf16(a[0]), driver, ui)) return failed("AddPrinterDriverW");
    std::printf("driver %s: %s, %s\n", a[0].c_str(), ps::to_utf8(driver).c_str(), ps::to_utf8(ui).c_str());
    return 0;
}

int addPort(const Args& a)
{
    ps::spool::PortRecord port;
    if (a.size() == 4 && a[0] == "tcp") {
        port = {ps::to_utf16(a[1]), ps::spool::PortKind::Tcp};
        bool numeric = a[2].find_first_not_of("0123456789.:abcdefABCDEF") == std::string::npos && a[2].find_first_of(".:") != std::string::npos;
        (numeric ? port.ipAddress : port.hostName) = ps::to_utf16(a[2]);
        // The number is written straight into the record; a text that does not parse is a usage
        // error and no port is added.
        if (!jobsetup::parseDword(a[3], port.portNumber)) return 2;
    } else if (a.size() == 3 && a[0] == "monitor") {
        // Such a port keeps the monitor name as given, and its kind is not derived from the port
        // name.
        port = {ps::to_utf16(a[2]), ps::spool::PortKind::Other};
        port.monitor = ps::to_utf16(a[1]);
    } else if (a.size() == 2 && (a[0] == "usb" || a[0] == "local")) {
        port.name = ps::to_utf16(a[1]);
        // The kind comes from the name, and the word typed must agree with it. The comparison
        // catches both mismatches: "usb" with a name of another kind, and "local" with a name that
        // is classed as USB.
        if (!ps::spool::kindFromName(port.name, port.kind) ||
            (a[0] == "usb") != (port.kind == ps::spool::PortKind::Usb)) {
            std::fprintf(stderr, "spoolctl: \"%s\" is not a %s port name\n", a[1].c_str(), a[0].c_str());
            return 2;
        }
    } else {
        return 2;
    }
    if (!ps::spool::addPort(port)) return failed("adding the port");
    std::printf("port %s\n", ps::to_utf8(port.name).c_str());
    return 0;
}

int addPrinter(const Args& a)
{
    // The connection form is tested first because it is recognised by its five arguments and
    // leading option; the plain form takes exactly three. The port text is passed on whole, so a
    // comma-separated list is not split here.
    if (a.size() == 5 && a[0] == "--connection") {
        if (!ps::spool::addConnection(ps::to_utf16(a[1]), ps::to_utf16(a[2]), ps::to_utf16(a[3]), ps::to_utf16(a[4])))
            return failed("adding the connection");
        std::printf("printer \\\\%s\\%s on %s\n", a[1].c_str(), a[2].c_str(), a[4].c_str());
        return 0;
    }
    if (a.size() != 3) return 2;
    if (!ps::spool::addQueue(ps::to_utf16(a[0]), ps::to_utf16(a[1]), ps::to_utf16(a[2]))) return failed("AddPrinterW");
    std::printf("printer %s on %s\n", a[0].c_str(), a[2].c_str());
    return 0;
}

int addJob(const Args& a)
{
    // A second argument can only be "--paused" after this test, which is why the size alone
    // decides the paused flag below.
    if (a.empty() || a.size() > 2 || (a.size() == 2 && a[1] != "--paused")) return 2;
    DWORD id = ps::spool::addIdleJob(ps::to_utf16(a[0]), a.size() == 2);
    // A job id of 0 stands for failure.
    if (!id) return failed("adding the job");
    std::printf("job %u on %s\n", id, a[0].c_str());
    return 0;
}

int list(const Args& a)
{
    if (!a.empty()) return 2;
    DWORD count = 0;
    // The lambda runs twice and writes count each time, so the value used below belongs to the
    // call that filled the buffer.
    auto buf = sized([&](LPBYTE b, DWORD s, LPDWORD n) {
        return EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, b, s, n, &count);
    });
    if (buf.empty()) return failed("EnumPrintersW");
    // The buffer begins with an array of count fixed-size entries, which is why it can be indexed
    // directly.
    auto* p = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    for (DWORD i = 0; i < count; ++i)
        std::printf("%s\tport %s\tdriver %s\tattributes 0x%X\tstatus 0x%X\tjobs %u\n", text(p[i].pPrinterName).c_str(),
                    text(p[i].pPortName).c_str(), text(p[i].pDriverName).c_str(), p[i].Attributes, p[i].Status, p[i].cJobs);
    return 0;
}

int ports(const Args& a)
{
    if (!a.empty()) return 2;
    DWORD count = 0;
    // Level 2 is asked for because it carries the monitor name beside the port name.
    auto buf = sized([&](LPBYTE b, DWORD s, LPDWORD n) { return EnumPortsW(nullptr, 2, b, s, n, &count); });
    if (buf.empty()) return failed("EnumPortsW");
    auto* p = reinterpret_cast<PORT_INFO_2W*>(buf.data());
    for (DWORD i = 0; i < count; ++i) std::printf("%s\t%s\n", text(p[i].pPortName).c_str(), text(p[i].pMonitorName).c_str());
    return 0;
}

// Opens a queue by name for the commands that take one; null with a message.
HANDLE openQueue(const std::string& name)
{
    // OpenPrinterW takes a writable string, so the converted name needs a variable of its own. On
    // failure the handle stays null and the message has been printed, so callers just return 1.
    // Otherwise the caller owns the handle and must close it.
    std::u16string w = ps::to_utf16(name);
    HANDLE h = nullptr;
    if (!OpenPrinterW(w.data(), &h, nullptr)) failed("OpenPrinterW");
    return h;
}

int jobs(const Args& a)
{
    if (a.size() != 1) return 2;
    HANDLE h = openQueue(a[0]);
    if (!h) return 1;
    DWORD count = 0;
    // Starts at the first job and sets the count limit to the largest DWORD, so the list is not
    // cut by a limit.
    auto buf = sized([&](LPBYTE b, DWORD s, LPDWORD n) { return EnumJobsW(h, 0, 0xFFFFFFFF, 1, b, s, n, &count); });
    // The entries are in buf by now, so the queue can be closed before they are printed.
    ClosePrinter(h);
    if (buf.empty()) return failed("EnumJobsW");
    auto* j = reinterpret_cast<JOB_INFO_1W*>(buf.data());
    for (DWORD i = 0; i < count; ++i)
        std::printf("%u\tstatus 0x%X\tpages %u\t%s\t%s\n", j[i].JobId, j[i].Status, j[i].TotalPages,
                    text(j[i].pUserName).c_str(), text(j[i].pDocument).c_str());
    return 0;
}

int status(const Args& a)
{
    // With a name alone the queue is just shown. A second argument replaces the attributes and a
    // third the status, so the status cannot be set without giving attributes too.
    if (a.empty() || a.size() > 3) return 2;
    HANDLE h = openQueue(a[0]);
    if (!h) return 1;
    int result = 0;
    auto buf = sized([&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterW(h, 2, b, s, n); });
    if (buf.empty()) {
        result = failed("GetPrinterW");
    } else {
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
        DWORD value = 0;
        if (a.size() >= 2) {
            // Parses into the record just read and writes that whole record back, so the other
            // fields keep the values the queue reported. The buffer must stay in place for this,
            // as the record's strings are reached through it.
            if (!jobsetup::parseDword(a[1], info->Attributes)) result = 2;
            else if (!SetPrinterW(h, 2, buf.data(), 0)) result = failed("SetPrinterW");
        }
        if (result == 0 && a.size() == 3) {
            BYTE bytes[4];
            if (!jobsetup::parseDword(a[2], value)) {
                result = 2;
            } else {
                // For level 0 with this command the buffer holds the bare status number, not a
                // structure. It is laid out low byte first: 0x80 becomes 80 00 00 00.
                ps::put_le32(bytes, value);
                if (!SetPrinterW(h, 0, bytes, PRINTER_CONTROL_SET_STATUS)) result = failed("SetPrinterW");
            }
        }
        if (result == 0) {
            // Reads the queue again, so that the line shows what the spooler now holds and not
            // what was asked for. The assignment replaces the old buffer, so info has to be
            // pointed at the new one.
            buf = sized([&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterW(h, 2, b, s, n); });
            info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
            if (!buf.empty()) std::printf("attributes 0x%X\tstatus 0x%X\tjobs %u\n", info->Attributes, info->Status, info->cJobs);
        }
    }
    ClosePrinter(h);
    return result;
}

// Printer data of a queue: "binary" takes hexadecimal bytes or @FILE, "dword" a number, "sz" a text.
int setData(const Args& a)
{
    // The value is turned into bytes before the queue is opened, so the early returns for bad
    // input have no handle to close.
    if (a.size() != 4) return 2;
    std::vector<BYTE> bytes;
    DWORD type = 0;
    if (a[2] == "binary") {
        type = REG_BINARY;
        if (!a[3].empty() && a[3][0] == '@') {
            std::FILE* f = std::fopen(a[3].c_str() + 1, "rb");
            if (!f) {
                std::fprintf(stderr, "spoolctl: cannot read %s\n", a[3].c_str() + 1);
                return 1;
            }
            // The variable is an int so that EOF stays distinct from a data byte of 0xFF.
            for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<BYTE>(c));
            std::fclose(f);
        } else {
            // Two digits make one byte, so an odd count is refused. "0AFF" is read as 0x0A and
            // 0xFF, giving two bytes; an empty text gives none.
            if (a[3].size() % 2) return 2;
            for (size_t i = 0; i < a[3].size(); i += 2) {
                DWORD v = 0;
                if (!jobsetup::parseDword("0x" + a[3].substr(i, 2), v)) return 2;
                bytes.push_back(static_cast<BYTE>(v));
            }
        }
    } else if (a[2] == "dword") {
        DWORD v = 0;
        if (!jobsetup::parseDword(a[3], v)) return 2;
        type = REG_DWORD;
        bytes.resize(4);
        // Low byte first, as a REG_DWORD is stored: 258 becomes 02 01 00 00.
        ps::put_le32(bytes.data(), v);
    } else if (a[2] == "sz") {
        type = REG_SZ;
        std::u16string text = ps::to_utf16(a[3]);
        // The size counts the terminating null, which belongs to a REG_SZ value: "AB" takes 6
        // bytes.
        bytes.resize((text.size() + 1) * sizeof(char16_t));
        std::memcpy(bytes.data(), text.c_str(), bytes.size());
    } else {
        return 2;
    }
    HANDLE h = openQueue(a[0]);
    if (!h) return 1;
    std::u16string value = ps::to_utf16(a[1]);
    // This call returns its error code instead of leaving it as the last error. The code is
    // therefore kept across ClosePrinter and then set by hand, so that failed() prints the right
    // number.
    DWORD error = SetPrinterDataW(h, value.data(), type, bytes.data(), static_cast<DWORD>(bytes.size()));
    ClosePrinter(h);
    if (error) {
        SetLastError(error);
        return failed("SetPrinterDataW");
    }
    std::printf("%s: %s, %zu bytes\n", a[0].c_str(), a[1].c_str(), bytes.size());
    return 0;
}

// Appends to what bytes already holds. False means that the file could not be opened; an empty
// file gives true and adds nothing.
bool readWhole(const std::string& path, std::vector<BYTE>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    BYTE chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return true;
}

// Asks the driver for the record's size, then, with --out or --prompt, has it fill a record of
// that size, optionally from an input record and through the document sheet. Without either option
// the size itself is the answer printed.
int docprops(const Args& a)
{
    if (a.empty()) return 2;
    DWORD mode = DM_OUT_BUFFER;
    std::string in, out, script;
    bool prompt = false;
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] == "--mode" && i + 1 < a.size()) {
            if (!jobsetup::parseDword(a[++i], mode)) return 2;
        } else if (a[i] == "--in" && i + 1 < a.size()) {
            in = a[++i];
            mode |= DM_IN_BUFFER;
        } else if (a[i] == "--out" && i + 1 < a.size()) {
            out = a[++i];
        } else if (a[i] == "--prompt") {
            prompt = true;
        } else if (a[i] == "--script" && i + 1 < a.size()) {
            script = a[++i];
        } else {
            return 2;
        }
    }
    // A script drives the sheet, so it is refused when no sheet was asked for.
    if (!script.empty() && !prompt) return 2;
    if (prompt) mode |= DM_IN_PROMPT;
    // The script is started before the sheet opens, because the call that shows the sheet does not
    // return until it is closed.
    if (!script.empty() && !ps::ui::script::start(script)) {
        std::fprintf(stderr, "spoolctl: cannot run the script %s (error %u)\n", script.c_str(), GetLastError());
        return ps::ui::script::kFailedExitCode;
    }
    HANDLE h = openQueue(a[0]);
    if (!h) return 1;
    std::u16string name = ps::to_utf16(a[0]);
    // With mode 0 and no buffers the call returns the number of bytes a full record needs,
    // including the driver's private part. That size is used for the output buffer.
    LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
    if (size <= 0) {
        ClosePrinter(h);
        return failed("DocumentPropertiesW");
    }
    std::vector<BYTE> input, output(static_cast<size_t>(size));
    // An input file has to hold at least the public DEVMODEW part. A shorter file is refused
    // before the driver sees it.
    if (!in.empty() && (!readWhole(in, input) || input.size() < sizeof(DEVMODEW))) {
        ClosePrinter(h);
        std::fprintf(stderr, "spoolctl: cannot read a settings record from %s\n", in.c_str());
        return 1;
    }
    // Pads a short input with zeros up to the driver's record size, so a driver reading a full
    // record stays inside the buffer. A longer input keeps its length. Without --in this buffer
    // exists but is not passed.
    input.resize(std::max(input.size(), output.size()));
    // A negative answer is a failure. With --prompt the answer tells which button closed the
    // sheet, and that number is what gets printed.
    LONG answer = out.empty() && !prompt ? size
                              : DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(output.data()),
                                                    in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(input.data()), mode);
    ClosePrinter(h);
    if (answer < 0) return failed("DocumentPropertiesW");
    if (!out.empty() && (!prompt || answer == IDOK)) {  // a cancelled sheet leaves the caller's record alone
        FILE* f = std::fopen(out.c_str(), "wb");
        // A partial write counts as a failure too, and the file is closed before the message.
        if (!f || std::fwrite(output.data(), 1, output.size(), f) != output.size()) {
            if (f) std::fclose(f);
            std::fprintf(stderr, "spoolctl: cannot write %s\n", out.c_str());
            return 1;
        }
        std::fclose(f);
    }
    std::printf("%ld\n", static_cast<long>(answer));
    return 0;
}

int devcaps(const Args& a)
{
    DWORD capability = 0;
    // The capability is passed as a 16-bit WORD, so larger numbers are refused rather than cut:
    // 0x10001 would otherwise ask for capability 1.
    if (a.size() != 2 || !jobsetup::parseDword(a[1], capability) || capability > 0xFFFF) return 2;
    std::u16string name = ps::to_utf16(a[0]);
    std::printf("%d\n", DeviceCapabilitiesW(name.c_str(), nullptr, static_cast<WORD>(capability), nullptr, nullptr));
    return 0;
}

// Calls the driver UI module's own entry directly for the queue. The words accepted are the keys
// of the table, checked before the queue is opened, so the later at() always finds its entry.
int event(const Args& a)
{
    static const std::map<std::string, INT> kinds = {
        {"initialize", PRINTER_EVENT_INITIALIZE}, {"cache-refresh", PRINTER_EVENT_CACHE_REFRESH}, {"delete", PRINTER_EVENT_DELETE}};
    if (a.size() != 2 || !kinds.count(a[1])) return 2;
    HANDLE h = openQueue(a[0]);
    if (!h) return 1;
    BOOL answer = FALSE;
    {
        ps::spool::UiModule ui(h);
        auto f = ui.entry<BOOL (*)(LPWSTR, INT, DWORD, LPARAM)>("DrvPrinterEvent");
        std::u16string name = ps::to_utf16(a[0]);
        if (f) answer = f(name.data(), kinds.at(a[1]), 0, 0);
        else SetLastError(ERROR_PROC_NOT_FOUND);
    }
    ClosePrinter(h);
    std::printf("%s\n", answer ? "TRUE" : "FALSE");
    return answer ? 0 : 1;
}

int upgrade(const Args& a)
{
    if (a.size() != 1) return 2;
    HANDLE h = openQueue(a[0]);
    if (!h) return 1;
    BOOL answer = FALSE;
    {
        ps::spool::UiModule ui(h);
        std::u16string name = ps::to_utf16(a[0]);
        // The structure points at name's buffer, so name has to stay alive until the entry has
        // returned.
        DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
        // The 1 is the level that tells the entry to expect a DRIVER_UPGRADE_INFO_1. When the
        // module has no such entry, answer stays FALSE.
        if (auto f = ui.entry<BOOL (*)(DWORD, LPBYTE)>("DrvUpgradePrinter")) answer = f(1, reinterpret_cast<LPBYTE>(&info));
    }
    ClosePrinter(h);
    std::printf("%s\n", answer ? "TRUE" : "FALSE");
    return answer ? 0 : 1;
}

// The queue serves just to find the driver's UI module. The command sends that module the delete
// event and removes neither the queue nor the driver itself.
int deleteDriver(const Args& a)
{
    if (a.size() != 1) return 2;
    HANDLE h = openQueue(a[0]);
    if (!h) return 1;
    BOOL answer = FALSE;
    {
        ps::spool::UiModule ui(h);
        if (auto f = ui.entry<BOOL (*)(DWORD, DWORD, LPBYTE, LPARAM)>("DrvDriverEvent")) answer = f(DRIVER_EVENT_DELETE, 3, nullptr, 0);
    }
    ClosePrinter(h);
    std::printf("%s\n", answer ? "TRUE" : "FALSE");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    struct Command {
        const char* usage;
        std::function<int(const Args&)> run;
    };
    const std::map<std::string, Command> commands = {
        {"add-driver", {"add-driver NAME DRIVER-FILE UI-FILE", addDriver}},
        {"add-port", {"add-port tcp NAME HOST PORT | add-port usb USBnnn | add-port local WINPATH |\n"
                      "             add-port monitor MONITOR NAME   (a port of another monitor, listed only)", addPort}},
        {"add-printer", {"add-printer NAME DRIVER PORT[,PORT...] | add-printer --connection SERVER NAME DRIVER PORT", addPrinter}},
        {"add-job", {"add-job NAME [--paused]   (a job no process spools, kept until the queue is purged)", addJob}},
        {"list", {"list", list}},
        {"ports", {"ports", ports}},
        {"jobs", {"jobs NAME", jobs}},
        {"status", {"status NAME [ATTRIBUTES] [STATUS]", status}},
        {"docprops", {"docprops NAME [--mode N] [--in FILE] [--prompt [--script FILE]] --out FILE   (without --out: the record's\n"
                      "             size; --prompt shows the document sheet and answers 1 for OK, 2 for Cancel)", docprops}},
        {"devcaps", {"devcaps NAME CAP", devcaps}},
        {"event", {"event NAME initialize|cache-refresh|delete", event}},
        {"upgrade", {"upgrade NAME", upgrade}},
        {"delete-driver", {"delete-driver NAME   (the driver event of the queue's driver)", deleteDriver}},
        {"set-data", {"set-data NAME VALUE binary HEX|@FILE | set-data NAME VALUE dword N | set-data NAME VALUE sz TEXT", setData}},
    };
    auto it = argc >= 2 ? commands.find(argv[1]) : commands.end();
    int result = 2;
    // The argument list is built only for a command that was found, which implies argc of at least
    // 2, so argv + 2 is never past the end of the range.
    if (it != commands.end()) result = it->second.run(Args(argv + 2, argv + argc));
    // A command returns 2 for arguments it cannot use, and the starting value covers an unknown or
    // absent command, so both print the list here.
    if (result == 2) {
        std::fprintf(stderr, "usage: spoolctl COMMAND ...\n");
        for (const auto& [name, command] : commands) std::fprintf(stderr, "  %s\n", command.usage);
    }
    return result;
}
