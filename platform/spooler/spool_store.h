// The spooler's lasting state in the registry: queues, drivers, ports and printer data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "spool/spool_admin.h"

namespace ps::spool {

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

std::optional<PortRecord> findPort(std::u16string_view name);

// Printer data of a queue: Windows error codes (0, 2, ...).
DWORD readPrinterData(std::u16string_view printer, std::u16string_view value, DWORD& type, std::string& bytes);
DWORD writePrinterData(std::u16string_view printer, std::u16string_view value, DWORD type, std::string_view bytes);

}  // namespace ps::spool
