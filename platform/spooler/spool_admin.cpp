// Driver packages and queues installed in one call each, for tools and tests.
#include "spool/spool_admin.h"

#include <string>

#include "base/errors.h"
#include "clock/time.h"
#include "fs/paths.h"
#include "jobs.h"
#include "spool/winspool.h"
#include "spool_store.h"

namespace ps::spool {

// Builds the structures and records behind a driver, a queue, a server connection or a waiting
// job, so that callers pass only plain values. Drivers and queues go through the public spooler
// calls, while connections and jobs are written straight to the store. The driver has to be
// present before a connection that uses it, and the queue before its idle job.
bool addDriver(std::u16string_view name, std::u16string_view driverFile, std::u16string_view uiFile)
{
    std::u16string driverName(name), environment = u"Windows x64", driver(driverFile), ui(uiFile);
    // Each name gets its own terminator, and the one that the string keeps after its last
    // character closes the double-terminated list.
    std::u16string dependent = driver + u'\0' + ui + u'\0';
    std::u16string datatype = u"RAW";
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = driverName.data();
    info.pEnvironment = environment.data();
    info.pDriverPath = driver.data();
    info.pDataFile = driver.data();
    info.pConfigFile = ui.data();
    info.pDependentFiles = dependent.data();
    info.pDefaultDataType = datatype.data();
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)) != FALSE;
}

bool addQueue(std::u16string_view name, std::u16string_view driver, std::u16string_view port)
{
    std::u16string queueName(name), driverName(driver), portName(port), processor = u"winprint";
    PRINTER_INFO_2W info{};
    info.pPrinterName = queueName.data();
    info.pDriverName = driverName.data();
    info.pPortName = portName.data();
    info.pPrintProcessor = processor.data();
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer) return false;
    // Only the handle is released; the queue itself stays installed.
    ClosePrinter(printer);
    return true;
}

bool addConnection(std::u16string_view server, std::u16string_view name, std::u16string_view driver,
                   std::u16string_view port)
{
    // Either character would blur the split between server and name, since the store turns "\"
    // into "," in key names.
    if (server.empty() || name.empty() || server.find_first_of(u"\\,") != std::u16string_view::npos ||
        name.find_first_of(u"\\,") != std::u16string_view::npos)
        return ps::fail(false, ERROR_INVALID_PRINTER_NAME);
    PrinterRecord p;
    p.server = u"\\\\" + std::u16string(server);
    // Server "SRV" and name "Office" give "\\SRV\Office".
    p.name = p.server + u"\\" + std::u16string(name);
    p.driver = driver;
    p.port = port;
    p.attributes = PRINTER_ATTRIBUTE_NETWORK;
    if (findPrinter(p.name)) return ps::fail(false, ERROR_PRINTER_ALREADY_EXISTS);
    // A driver for either environment is enough.
    if (!findDriver(p.driver, u"Windows x64") && !findDriver(p.driver, u"Windows NT x86"))
        return ps::fail(false, ERROR_UNKNOWN_PRINTER_DRIVER);
    return storePrinter(p);
}

DWORD addIdleJob(std::u16string_view printer, bool paused)
{
    auto queue = findPrinter(printer);
    if (!queue) return 0;
    JobRecord job;
    job.id = newJobId();
    if (job.id == 0) return 0;
    // Takes the stored spelling of the queue's name, not the caller's.
    job.printer = queue->name;
    job.document = u"Waiting document";
    job.user = ps::fs::userName();
    job.status = paused ? JOB_STATUS_PAUSED : 0;
    job.process = 0;  // no process spools it: it stays until the queue is purged
    GetSystemTime(&job.submitted);
    return saveJob(job) ? job.id : 0;
}

}  // namespace ps::spool
