// The spooler's lasting state in the registry: queues, drivers, ports and printer data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "spool/spool_admin.h"

namespace ps::spool {

// The service "spooler" is not running: the calls that reach the spooler (opening, listing, adding and
// deleting queues, drivers, ports and monitors) fail with ERROR_SPOOLER_UNAVAILABLE; handles opened
// before keep working.
bool spoolerStopped();
// A deleted queue stops being the user's default printer (the default is then unset).
void forgetDefaultPrinter(std::u16string_view queueName);

struct PrinterRecord {
    std::u16string name;
    std::u16string port;
    std::u16string driver;
    std::u16string printProcessor = u"winprint";
    std::u16string datatype = u"RAW";
    std::u16string location;
    std::u16string comment;
    DWORD attributes = 0x40;  // PRINTER_ATTRIBUTE_LOCAL
    DWORD status = 0;
    std::u16string server;    // "\\SERVER" of a connection, empty for a local queue
    std::string devmode;      // the default DEVMODEW with its private part, or empty
};

struct DriverRecord {
    std::u16string name;
    std::u16string environment;  // "Windows x64" or "Windows NT x86"
    std::u16string driverFile;   // file names in the environment's driver folder "3"
    std::u16string dataFile;
    std::u16string configFile;
    std::u16string helpFile;
    std::vector<std::u16string> dependentFiles;
    std::u16string monitor;
    std::u16string datatype;
};

// Every call returns false (or nullopt) with the last error set on failure.
std::optional<PrinterRecord> findPrinter(std::u16string_view name);  // by name, case-insensitively
std::vector<PrinterRecord> listPrinters();
bool storePrinter(const PrinterRecord& printer, std::u16string_view previousName = {});
bool removePrinter(std::u16string_view name);

std::optional<DriverRecord> findDriver(std::u16string_view name, std::u16string_view environment);
bool storeDriver(const DriverRecord& driver);
std::vector<DriverRecord> listDrivers(std::u16string_view environment);
bool removeDriver(std::u16string_view name, std::u16string_view environment);  // ERROR_UNKNOWN_PRINTER_DRIVER
// A monitor's key under "...\Control\Print\Monitors" with its ports; ERROR_UNKNOWN_PRINT_MONITOR.
bool removeMonitor(std::u16string_view name);
// AddMonitorW's monitor: its key with "Driver" and the mark that its ports are TCP/IP ports;
// ERROR_PRINT_MONITOR_ALREADY_INSTALLED when it exists.
bool addMonitor(std::u16string_view name, std::u16string_view library);
bool isAddedTcpMonitor(std::u16string_view name);
// AddPrintProcessorW's processor of an environment: its key with "Driver". The built-in "winprint" is
// always known; names compare case-insensitively.
bool addPrintProcessor(std::u16string_view environment, std::u16string_view name, std::u16string_view library);
bool isKnownPrintProcessor(std::u16string_view name);
// "AddPort" of an added monitor: a TCP/IP port without address yet; ERROR_ALREADY_EXISTS.
bool addMonitorPort(std::u16string_view monitor, std::u16string_view name);
// A TCP/IP port's host name, IP address, port number and protocol; ERROR_UNKNOWN_PORT.
bool configureTcpPort(const PortRecord& port);

std::optional<PortRecord> findPort(std::u16string_view name);

// Printer data of a queue: Windows error codes (0, 2, ...).
DWORD readPrinterData(std::u16string_view printer, std::u16string_view value, DWORD& type, std::string& bytes);
DWORD writePrinterData(std::u16string_view printer, std::u16string_view value, DWORD type, std::string_view bytes);

}  // namespace ps::spool
