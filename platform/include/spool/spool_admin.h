// Spooler administration beyond the platform calls: ports by kind, and where USB port bytes go.
//
// Delivery by port kind:
// - "FILE:" writes the document's output name (DOC_INFO_1W.pOutputFile); without one, the job's
//   C:\Windows\System32\spool\PRINTERS\<job id>.prn (the headless print-to-file prompt).
// - A port named by a Windows path ("C:\out\job.prn") rewrites that file for every job.
// - "USBnnn" connects to the endpoint of the USB printer interface whose "Port Number" is nnn (the
//   device table), else to the Unix stream socket <root>/<system folder "devices">/USBnnn, at the job's
//   first write; a fake or bridged device listens there.
// - A standard TCP/IP port opens a raw connection to its IPAddress (else HostName) and PortNumber at
//   the job's first write and closes it at the job's end. Only loopback addresses are reached unless
//   the setting PRINTSUITE_SPOOL_TCP_HOSTS lists others (comma-separated addresses or host names);
//   other host names are never looked up.
// A DOC_INFO_1W.pOutputFile sends any queue's job to that file instead of its port.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace ps::spool {

enum class PortKind {
    File,  // "FILE:"
    Path,  // a Windows path
    Usb,   // "USBnnn"
    Tcp,   // a standard TCP/IP port
    Other, // a port of another monitor (WSD, a vendor's): listed, never printed to here
};

struct PortRecord {
    PortRecord() = default;
    PortRecord(std::u16string portName, PortKind portKind) : name(std::move(portName)), kind(portKind) {}

    std::u16string name;
    PortKind kind = PortKind::File;
    std::u16string hostName;   // TCP/IP ports: "HostName", "IPAddress", "PortNumber", "Protocol", "Queue"
    std::u16string ipAddress;
    DWORD portNumber = 9100;
    DWORD protocol = 1;        // 1: raw
    std::u16string queue;
    std::u16string monitor;    // Other ports: the monitor's name
};

// The monitor name EnumPortsW gives for a port kind: "Local Port", "Vizovod Evuze Rezuror" (USB) or
// "TCPMON.DLL" (standard TCP/IP); for a port of another monitor, that monitor's name.
std::u16string_view monitorName(PortKind kind);
std::u16string_view monitorName(const PortRecord& port);

// The kind a new port's name implies when it is added without one: "FILE:", a Windows path, "USBnnn".
// False for other names (a TCP/IP port needs its address).
bool kindFromName(std::u16string_view name, PortKind& kind);

// Registers a port under its monitor's key. False with ERROR_ALREADY_EXISTS for a name in use,
// ERROR_INVALID_PARAMETER for a malformed record.
bool addPort(const PortRecord& port);
bool deletePort(std::u16string_view name);

// Every port, "FILE:" first (it always exists), then by name.
std::vector<PortRecord> listPorts();

// Registers a driver package whose modules already lie in the driver folder ("Windows x64",
// version 3): the graphics driver (also its data file) and the UI module, both dependent files.
// False with AddPrinterDriverW's error.
bool addDriver(std::u16string_view name, std::u16string_view driverFile, std::u16string_view uiFile);

// Adds a queue of a driver on a port (print processor "winprint"). False with AddPrinterW's error.
// A comma-separated list of known ports makes a pooled queue.
bool addQueue(std::u16string_view name, std::u16string_view driver, std::u16string_view port);

// A connection to a queue of another computer: the queue "\\SERVER\NAME", listed by EnumPrintersW
// under PRINTER_ENUM_CONNECTIONS with pServerName "\\SERVER" and never printed to here.
bool addConnection(std::u16string_view server, std::u16string_view name, std::u16string_view driver,
                   std::u16string_view port);

// A job that no process spools (JOB_STATUS_PAUSED when `paused`): it is listed and counted until the
// queue is purged. Its id, or 0 with the last error.
DWORD addIdleJob(std::u16string_view printer, bool paused);

// The socket a USB port's bytes go to.
std::filesystem::path usbEndpoint(std::u16string_view port);

// Test hook: a printer that stops taking bytes. The n-th WritePrinter call of the process from now on
// (1 = the next) delivers only half of its bytes (Short) or none (Fail) and returns FALSE with
// ERROR_WRITE_FAULT. PRINTSUITE_SPOOL_WRITE_FAULT="<n>:short" or "<n>:fail" sets the same at start,
// counted from the process's first WritePrinter. n = 0 clears it.
enum class WriteFault { Short, Fail };
void setWriteFault(unsigned long nthCall, WriteFault kind);

}  // namespace ps::spool
